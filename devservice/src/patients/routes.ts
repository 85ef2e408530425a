import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { badRequest, bodyOf, idList, idParam, queryOf, text } from '../http.js';
import {
  archivePatients,
  cleanFields,
  createPatient,
  deletePermanently,
  getPatient,
  promoteSample,
  restorePatient,
  unitMembers,
  updatePatient,
} from './store.js';

const hasText = (value: unknown) => typeof value === 'string' && value.trim() !== '';

/**
 * The add-client form's rule, held here too so no caller can make a chart nobody can name: an
 * individual needs a first, last or display name; a couple or family sent with its members needs
 * each of them named.
 */
function requireNames(body: Record<string, unknown>): void {
  const kind = typeof body.client_type === 'string' && body.client_type ? body.client_type : 'individual';
  if (Array.isArray(body.members) && kind !== 'individual') {
    const i = body.members.findIndex((member) => !hasText(member));
    if (body.members.length === 0 || i >= 0) {
      throw badRequest("Enter this member's name or initials.", { field: `members.${Math.max(i, 0)}` });
    }
    return;
  }
  if (!['first_name', 'last_name', 'display_name'].some((key) => hasText(body[key]))) {
    throw badRequest('Enter a name or initials.', { field: 'first_name' });
  }
}

/**
 * The chart records: every call works only on the signed-in clinician's own records. The caseload
 * list and the chart's header, which gather from other areas, are the caseload area's.
 */
export const patientRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');

  app.post('/patients', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    requireNames(body);
    return createPatient(app.db, therapistId, {
      ...cleanFields(body),
      client_id: text(body, 'client_id', { max: 40 }),
    });
  });

  app.post('/patients/unit-case', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const members = (Array.isArray(body.members) ? body.members : [])
      .map((m) => (m && typeof m === 'object' ? (m as Record<string, unknown>) : {}))
      .map((m) => ({
        name: typeof m.display_name === 'string' ? m.display_name.normalize('NFC').trim().slice(0, 200) : '',
        relationship: typeof m.relationship_type === 'string' ? m.relationship_type.trim().slice(0, 40) : null,
      }))
      .filter((m) => m.name !== '')
      .slice(0, 20);
    const names = members.map((m) => m.name);
    if (names.length === 0) throw badRequest('Add at least one member.');
    const fields = cleanFields({ ...body, members: undefined });
    const kind = typeof fields.client_type === 'string' ? fields.client_type : 'couple';
    if (kind !== 'couple' && kind !== 'family' && kind !== 'group')
      throw badRequest('A unit is a couple, a family or a group.');
    const unit = app.db.transaction(() => {
      const created = createPatient(app.db, therapistId, {
        ...fields,
        members: JSON.stringify(names),
        case_type: fields.case_type ?? kind,
      });
      // Each member gets a linked chart of their own, so individual work stays separate.
      for (const member of members) {
        createPatient(app.db, therapistId, {
          display_name: member.name,
          client_type: 'individual',
          case_type: 'individual',
          linked_unit_id: created.id,
          relationship_type: member.relationship,
        });
      }
      return created;
    })();
    return { case: unit };
  });

  app.get('/patients/:id', async (request) => getPatient(app.db, me(request), idParam(request)));

  app.put('/patients/:id', async (request) => {
    const therapistId = me(request);
    const id = idParam(request);
    const body = bodyOf(request);
    if (body.status === 'active') restorePatient(app.db, therapistId, id);
    else if (body.status === 'archived') archivePatients(app.db, therapistId, [id]);
    else if (body.status !== undefined) throw badRequest('"status" must be active or archived.');
    return updatePatient(app.db, therapistId, id, {
      ...cleanFields(body),
      client_id: text(body, 'client_id', { max: 40 }),
    });
  });

  app.delete('/patients/batch', async (request) => {
    const therapistId = me(request);
    return { archived: archivePatients(app.db, therapistId, idList(bodyOf(request), 'ids')) };
  });

  app.delete('/patients/:id', async (request) => {
    const therapistId = me(request);
    const id = idParam(request);
    const q = queryOf(request);
    if (q.permanent === 'true') {
      const createdInError = q.created_in_error === 'true';
      deletePermanently(
        app.db,
        therapistId,
        id,
        createdInError,
        createdInError ? text(bodyOf(request), 'reason', { max: 500 }) : '',
      );
      return { deleted: true };
    }
    getPatient(app.db, therapistId, id);
    archivePatients(app.db, therapistId, [id]);
    return { archived: true };
  });

  app.get('/patients/:id/members', async (request) => ({
    members: unitMembers(app.db, me(request), idParam(request)),
  }));

  app.post('/patients/:id/promote-sample', async (request) => {
    return { patient: promoteSample(app.db, me(request), idParam(request)) };
  });
};
