import type { FastifyPluginAsync } from 'fastify';
import { requireClinician } from '../auth/sessions.js';
import { badRequest, bodyOf, dateField, idParam, queryOf, text } from '../http.js';
import { getPatient } from '../patients/store.js';
import { recordAccess } from '../shared/chartAccess.js';
import { clinicianZone } from '../shared/clinicianDay.js';
import { exportContents, recordSlug, zipStream } from './exportZip.js';
import { addTask, applyTaskTemplate, deleteTask, listTasks, TASK_TEMPLATES, updateTask } from './tasks.js';
import { timelinePage } from './timeline.js';

/** The chart's timeline, full-record export, field and access history, and tasks. */
export const chartLogRoutes: FastifyPluginAsync = async (app) => {
  // Chart records are the clinical record: staff accounts of the front desk neither read nor write them.
  const me = requireClinician;
  const nameOf = (therapistId: number) =>
    (app.db.prepare(`SELECT first_name || ' ' || last_name FROM therapists WHERE id = ?`).pluck().get(therapistId) as
      string | undefined) ?? 'Clinician';

  app.get('/activity', async (request) => {
    const therapistId = me(request);
    const query = queryOf(request);
    const patientId = Number(query.patient_id);
    if (!Number.isSafeInteger(patientId) || patientId <= 0) throw badRequest('Choose a client first.');
    getPatient(app.db, therapistId, patientId);
    return timelinePage(app.db, therapistId, patientId, query);
  });

  app.get('/patients/:id/record-export/summary', async (request) => {
    const therapistId = me(request);
    const patient = getPatient(app.db, therapistId, idParam(request));
    const { summaries, files } = exportContents(app.db, patient, {
      zone: clinicianZone(app.db, therapistId),
      exportedAt: new Date().toISOString(),
      patientName: String(patient.display_name ?? patient.client_id),
      therapistName: nameOf(therapistId),
    });
    return { summary: summaries, file_count: files.length + 1, diagnoses: patient.diagnoses ?? null };
  });

  app.get('/patients/:id/record-export/zip', async (request, reply) => {
    const therapistId = me(request);
    const patient = getPatient(app.db, therapistId, idParam(request));
    const therapistName = nameOf(therapistId);
    const { files, record } = exportContents(app.db, patient, {
      zone: clinicianZone(app.db, therapistId),
      exportedAt: new Date().toISOString(),
      patientName: String(patient.display_name ?? patient.client_id),
      therapistName,
    });
    recordAccess(app.db, {
      patientId: patient.id,
      actor: therapistName,
      actorType: 'clinician',
      area: 'record_export',
    });
    return reply
      .header('content-type', 'application/zip')
      .header('content-disposition', `attachment; filename="nuvo-record-${recordSlug(patient.display_name)}.zip"`)
      .header('cache-control', 'no-store')
      .send(zipStream(files, record));
  });

  app.get('/patients/:id/field-history', async (request) => {
    const therapistId = me(request);
    const patient = getPatient(app.db, therapistId, idParam(request));
    const changes = app.db
      .prepare(
        'SELECT field_key, old_value, new_value, created_at FROM patient_field_changes WHERE patient_id = ? ORDER BY created_at DESC, id DESC LIMIT 200',
      )
      .all(patient.id);
    return { changes };
  });

  app.get('/patients/:id/access-log', async (request) => {
    const therapistId = me(request);
    const patient = getPatient(app.db, therapistId, idParam(request));
    const events = app.db
      .prepare(
        'SELECT id, actor, actor_type, area, created_at FROM chart_access_log WHERE patient_id = ? ORDER BY created_at DESC, id DESC LIMIT 200',
      )
      .all(patient.id);
    return { events };
  });

  app.get('/patient-tasks/templates', async (request) => {
    me(request);
    return {
      templates: Object.entries(TASK_TEMPLATES).map(([key, t]) => ({
        key,
        label: t.label,
        tasks: t.tasks.map((task) => task.label),
      })),
    };
  });

  app.get('/patient-tasks/:id', async (request) => listTasks(app.db, me(request), idParam(request)));

  app.post('/patient-tasks/:id', async (request) => {
    const body = bodyOf(request);
    return addTask(app.db, me(request), idParam(request), text(body, 'label', { max: 300 }), dateField(body, 'due_at'));
  });

  app.post('/patient-tasks/:id/apply-template', async (request) =>
    applyTaskTemplate(app.db, me(request), idParam(request), text(bodyOf(request), 'template', { max: 40 })),
  );

  app.patch('/patient-tasks/task/:taskId', async (request) =>
    updateTask(app.db, me(request), idParam(request, 'taskId'), bodyOf(request)),
  );

  app.delete('/patient-tasks/task/:taskId', async (request) => {
    deleteTask(app.db, me(request), idParam(request, 'taskId'));
    return { ok: true };
  });
};
