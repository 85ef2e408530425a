import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { bodyOf, idField, idParam, queryOf } from '../http.js';
import { getPatient } from '../patients/store.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import {
  addChecklist,
  addTemplate,
  deleteChecklist,
  deleteTemplate,
  listChecklists,
  listTemplates,
  setChecklistItems,
} from './checklists.js';
import { addContact, CONTACT_TYPES, deleteContact, listContacts, updateContact } from './contacts.js';
import { addEpisode, addFlag, FLAG_TYPES, listEpisodes, listFlags, setFlagStatus, updateEpisode } from './flags.js';
import {
  addLink,
  deleteLink,
  grantPortalAccess,
  listLinks,
  portalAccess,
  RELATIONSHIP_TYPES,
  revokePortalAccess,
  updateLink,
} from './links.js';

/** Flags, episodes, contacts with their releases, linked charts and checklists of one chart. */
export const recordRoutes: FastifyPluginAsync = async (app) => {
  /** The signed-in clinician and the chart, which must be theirs (another's answers as missing). */
  const chart = (request: FastifyRequest) => {
    const therapistId = requireAccount(request, 'clinician');
    const patient = getPatient(app.db, therapistId, idParam(request));
    return { therapistId, patient, today: () => clinicianToday(app.db, therapistId) };
  };

  app.get('/patients/:id/flags', async (request) => {
    const { patient } = chart(request);
    const status = queryOf(request).status;
    return {
      flags: listFlags(app.db, patient.id, status === 'active' || status === 'resolved' ? status : undefined),
      types: FLAG_TYPES,
    };
  });
  app.post('/patients/:id/flags', async (request, reply) => {
    const { patient } = chart(request);
    reply.code(201);
    return { flag: addFlag(app.db, patient.id, bodyOf(request)) };
  });
  app.patch('/patients/:id/flags/:flagId', async (request) => {
    const { patient } = chart(request);
    return { flag: setFlagStatus(app.db, patient.id, idParam(request, 'flagId'), bodyOf(request)) };
  });

  app.get('/patients/:id/episodes', async (request) => ({ episodes: listEpisodes(app.db, chart(request).patient.id) }));
  app.post('/patients/:id/episodes', async (request, reply) => {
    const { patient } = chart(request);
    reply.code(201);
    return { episode: addEpisode(app.db, patient.id, bodyOf(request)) };
  });
  app.patch('/patients/:id/episodes/:episodeId', async (request) => {
    const { patient, today } = chart(request);
    return { episode: updateEpisode(app.db, patient.id, idParam(request, 'episodeId'), bodyOf(request), today()) };
  });

  app.get('/patients/:id/contacts', async (request) => {
    const { patient, today } = chart(request);
    return { contacts: listContacts(app.db, patient.id, today()), types: CONTACT_TYPES };
  });
  app.post('/patients/:id/contacts', async (request, reply) => {
    const { patient, today } = chart(request);
    reply.code(201);
    return { contact: addContact(app.db, patient.id, bodyOf(request), today()) };
  });
  app.patch('/patients/:id/contacts/:contactId', async (request) => {
    const { patient, today } = chart(request);
    return { contact: updateContact(app.db, patient.id, idParam(request, 'contactId'), bodyOf(request), today()) };
  });
  app.delete('/patients/:id/contacts/:contactId', async (request, reply) => {
    deleteContact(app.db, chart(request).patient.id, idParam(request, 'contactId'));
    return reply.code(204).send();
  });

  app.get('/patients/:id/relationships', async (request) => ({
    relationships: listLinks(app.db, chart(request).patient.id),
    types: RELATIONSHIP_TYPES,
  }));
  app.post('/patients/:id/relationships', async (request, reply) => {
    const { therapistId, patient } = chart(request);
    reply.code(201);
    return { relationship: addLink(app.db, therapistId, patient.id, bodyOf(request)) };
  });
  app.patch('/patients/:id/relationships/:relId', async (request) => ({
    relationship: updateLink(app.db, chart(request).patient.id, idParam(request, 'relId'), bodyOf(request)),
  }));
  app.delete('/patients/:id/relationships/:relId', async (request, reply) => {
    deleteLink(app.db, chart(request).patient.id, idParam(request, 'relId'));
    return reply.code(204).send();
  });

  app.get('/patients/:id/portal-access', async (request) => {
    const { therapistId, patient, today } = chart(request);
    return portalAccess(app.db, therapistId, patient, today());
  });
  app.post('/patients/:id/portal-access', async (request, reply) => {
    const { therapistId, patient } = chart(request);
    grantPortalAccess(app.db, therapistId, patient.id, idField(bodyOf(request), 'account_id'));
    return reply.code(204).send();
  });
  app.delete('/patients/:id/portal-access/:accountId', async (request, reply) => {
    revokePortalAccess(app.db, chart(request).patient.id, idParam(request, 'accountId'));
    return reply.code(204).send();
  });

  app.get('/patients/:id/checklists', async (request) => ({
    checklists: listChecklists(app.db, chart(request).patient.id),
  }));
  app.post('/patients/:id/checklists', async (request, reply) => {
    const { patient } = chart(request);
    reply.code(201);
    return { checklist: addChecklist(app.db, patient.id, bodyOf(request)) };
  });
  app.patch('/patients/:id/checklists/:checklistId', async (request) => ({
    checklist: setChecklistItems(app.db, chart(request).patient.id, idParam(request, 'checklistId'), bodyOf(request)),
  }));
  app.delete('/patients/:id/checklists/:checklistId', async (request, reply) => {
    deleteChecklist(app.db, chart(request).patient.id, idParam(request, 'checklistId'));
    return reply.code(204).send();
  });
  app.get('/checklist-templates', async (request) => ({
    templates: listTemplates(app.db, requireAccount(request, 'clinician')),
  }));
  app.post('/checklist-templates', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    reply.code(201);
    return { template: addTemplate(app.db, therapistId, bodyOf(request)) };
  });
  app.delete('/checklist-templates/:templateId', async (request, reply) => {
    deleteTemplate(app.db, requireAccount(request, 'clinician'), idParam(request, 'templateId'));
    return reply.code(204).send();
  });
};
