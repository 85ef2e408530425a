import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { chartOverviewTask } from '../ai/prompts.js';
import { textEvents } from '../ai/provider.js';
import { latestMeasures } from '../assessments/store.js';
import { requireAccount } from '../auth/sessions.js';
import { bodyOf, idField, idParam, queryOf, sendDataStream } from '../http.js';
import { caseIntelligenceOf, chartHeaderOf } from '../patients/chartFacts.js';
import { getPatient, listPatients } from '../patients/store.js';
import { hasPortalAccount } from '../portal/charts.js';
import { currentRisk, currentRisks, riskLine } from '../risk/current.js';
import { nextAppointmentOf } from '../schedule/store.js';
import { listSessions } from '../sessions/store.js';
import { createSampleCase } from './seed.js';

/**
 * The caseload as the clinician sees it: the list, the chart's header and overview, the sample
 * case. Each is gathered from the area that owns its part (charts, notes, measures, risk, portal,
 * calendar), so the chart records themselves need none of them.
 */
export const caseloadRoutes: FastifyPluginAsync = async (app) => {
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
