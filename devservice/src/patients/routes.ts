import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { badRequest, bodyOf, idField, idList, idParam, queryOf, sendDataStream, text } from '../http.js';
import { listSessions } from '../sessions/store.js';
import { chartOverviewTask } from '../ai/prompts.js';
import { textEvents } from '../ai/provider.js';
import { currentRisk, currentRisks, riskLine } from '../risk/current.js';
import { latestMeasures } from '../assessments/store.js';
import { hasPortalAccount } from '../portal/charts.js';
import { nextAppointmentOf } from '../schedule/store.js';
import { caseIntelligenceOf, chartHeaderOf } from './chartFacts.js';
import { createSampleCase } from './seed.js';
import {
  archivePatients,
  cleanFields,
  createPatient,
  deletePermanently,
  getPatient,
  listPatients,
  promoteSample,
  restorePatient,
  unitMembers,
  updatePatient,
} from './store.js';

/** The caseload and the chart: every call works only on the signed-in clinician's own records. */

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

export const patientRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');

  app.get('/patients', async (request) => {
    const therapistId = me(request);
    const q = queryOf(request);
    const status = q.status === 'archived' ? 'archived' : q.include_archived === 'true' ? 'all' : 'active';
    const rows = listPatients(app.db, therapistId, { search: String(q.search ?? '').slice(0, 200), status });
    const measures = latestMeasures(app.db, therapistId);
    const risks = currentRisks(app.db, therapistId);
    return rows.map((row) => ({
      ...row,
      latest_measure: measures.get(Number(row.id)) ?? null,
      current_risk: risks.get(Number(row.id)) ?? null,
    }));
  });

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

  app.get('/patients/:id/chart-header', async (request) => {
    const therapistId = me(request);
    const id = idParam(request);
    const next = nextAppointmentOf(app.db, therapistId, id);
    const header = {
      ...chartHeaderOf(
        getPatient(app.db, therapistId, id),
        listSessions(app.db, therapistId, id),
        latestMeasures(app.db, therapistId, id).get(id) ?? null,
      ),
      next_appointment: next ? { when: next } : null,
      portal_linked: hasPortalAccount(app.db, id),
    };
    // The one current risk, derived from every signal in the chart; the screening text is one of them.
    const risk = currentRisk(app.db, id);
    return { ...header, risk_level: risk.level ? { level: risk.level } : null, current_risk: risk };
  });

  app.get('/patients/:id/case-intelligence', async (request) => {
    const therapistId = me(request);
    const id = idParam(request);
    const facts = caseIntelligenceOf(getPatient(app.db, therapistId, id), listSessions(app.db, therapistId, id));
    const risk = currentRisk(app.db, id);
    return {
      ...facts,
      status: { ...(facts.status as object), risk_level: risk.level ?? 'not_assessed', current_risk: risk },
    };
  });

  app.post('/patients/:id/promote-sample', async (request) => {
    return { patient: promoteSample(app.db, me(request), idParam(request)) };
  });

  app.post('/onboarding/sample-case', async (request) => {
    // One sample per clinician: asking again opens the same one, unless "another" is asked for.
    const another = bodyOf(request).another === true;
    const patient = createSampleCase(app.db, me(request), another);
    return { patient: { id: patient.id } };
  });

  app.post('/ai/client-summary', async (request, reply) => {
    const therapistId = me(request);
    const patientId = idField(bodyOf(request), 'patientId');
    // Built from the stored chart, never from what the caller claims the chart holds.
    const record = getPatient(app.db, therapistId, patientId);
    const task = chartOverviewTask(
      record,
      listSessions(app.db, therapistId, patientId),
      riskLine(app.db, therapistId, currentRisk(app.db, patientId)),
    );
    return sendDataStream(reply, textEvents(app.ai.stream(task.messages, { compose: task.compose })));
  });
};
