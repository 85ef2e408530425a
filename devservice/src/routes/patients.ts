import { Readable } from 'node:stream';
import type { FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify';
import { bodyOf, text } from '../auth/input.js';
import { requireAccount } from '../auth/sessions.js';
import { caseIntelligenceOf, chartHeaderOf, overviewOf } from '../clinical/chartFacts.js';
import fastifyMultipart from '@fastify/multipart';
import { importCsv, importRows, importVendorCsv } from '../clinical/imports.js';
import { readVendorZip } from '../clinical/vendorZip.js';
import { createLetter, LETTER_TEMPLATES, updateLetter } from '../clinical/letters.js';
import {
  archivePatients,
  cleanFields,
  createPatient,
  deletePermanently,
  deleteSession,
  getPatient,
  listPatients,
  listSessions,
  restorePatient,
  updatePatient,
} from '../clinical/patientStore.js';
import { createSampleCase } from '../seed/caseload.js';
import { badRequest } from '../http.js';

function idParam(request: FastifyRequest, name = 'id'): number {
  const raw = (request.params as Record<string, string>)[name] ?? '';
  const id = Number(raw);
  if (!/^\d+$/.test(raw) || !Number.isSafeInteger(id) || id <= 0) throw badRequest('That is not a valid record id.');
  return id;
}

function query(request: FastifyRequest): Record<string, string> {
  return (request.query ?? {}) as Record<string, string>;
}

/** The caseload and the chart: every call works only on the signed-in clinician's own records. */
export const patientRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');

  app.get('/patients', async (request) => {
    const therapistId = me(request);
    const q = query(request);
    const status = q.status === 'archived' ? 'archived' : q.include_archived === 'true' ? 'all' : 'active';
    return listPatients(app.db, therapistId, { search: String(q.search ?? '').slice(0, 200), status });
  });

  app.post('/patients', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    return createPatient(app.db, therapistId, { ...cleanFields(body), client_id: text(body, 'client_id', { max: 40 }) });
  });

  app.post('/patients/unit-case', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const members = (Array.isArray(body.members) ? body.members : [])
      .map((m) => (m && typeof m === 'object' ? (m as Record<string, unknown>) : {}))
      .map((m) => ({
        name: typeof m.display_name === 'string' ? m.display_name.trim().slice(0, 200) : '',
        relationship: typeof m.relationship_type === 'string' ? m.relationship_type.trim().slice(0, 40) : null,
      }))
      .filter((m) => m.name !== '')
      .slice(0, 20);
    const names = members.map((m) => m.name);
    if (names.length === 0) throw badRequest('Add at least one member.');
    const fields = cleanFields({ ...body, members: undefined });
    const kind = typeof fields.client_type === 'string' ? fields.client_type : 'couple';
    if (kind !== 'couple' && kind !== 'family' && kind !== 'group') throw badRequest('A unit is a couple, a family or a group.');
    const unit = app.db.transaction(() => {
      const created = createPatient(app.db, therapistId, { ...fields, members: JSON.stringify(names), case_type: fields.case_type ?? kind });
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
    return updatePatient(app.db, therapistId, id, { ...cleanFields(body), client_id: text(body, 'client_id', { max: 40 }) });
  });

  app.delete('/patients/batch', async (request) => {
    const therapistId = me(request);
    const ids = bodyOf(request).ids;
    if (!Array.isArray(ids) || ids.length === 0 || ids.length > 1000 || !ids.every((id) => Number.isSafeInteger(id) && id > 0)) {
      throw badRequest('"ids" must be a list of record ids.');
    }
    return { archived: archivePatients(app.db, therapistId, ids as number[]) };
  });

  app.delete('/patients/:id', async (request) => {
    const therapistId = me(request);
    const id = idParam(request);
    const q = query(request);
    if (q.permanent === 'true') {
      const createdInError = q.created_in_error === 'true';
      deletePermanently(app.db, therapistId, id, createdInError, createdInError ? text(bodyOf(request), 'reason', { max: 500 }) : '');
      return { deleted: true };
    }
    getPatient(app.db, therapistId, id);
    archivePatients(app.db, therapistId, [id]);
    return { archived: true };
  });

  app.get('/patients/:id/sessions', async (request) => listSessions(app.db, me(request), idParam(request)));

  app.delete('/patients/:id/sessions/:sessionId', async (request) => {
    deleteSession(app.db, me(request), idParam(request), idParam(request, 'sessionId'));
    return { deleted: true };
  });

  app.get('/patients/:id/chart-header', async (request) => {
    const therapistId = me(request);
    const id = idParam(request);
    return chartHeaderOf(getPatient(app.db, therapistId, id), listSessions(app.db, therapistId, id));
  });

  app.get('/patients/:id/case-intelligence', async (request) => {
    const therapistId = me(request);
    const id = idParam(request);
    return caseIntelligenceOf(getPatient(app.db, therapistId, id), listSessions(app.db, therapistId, id));
  });

  app.post('/patients/:id/promote-sample', async (request) => {
    const therapistId = me(request);
    const id = idParam(request);
    const record = getPatient(app.db, therapistId, id);
    if (!record.is_sample) throw badRequest('This chart is already a real case.');
    app.db.prepare(`UPDATE patients SET is_sample = 0, client_id = ? WHERE id = ?`).run(record.client_id.replace(/^demo-/i, 'CLT-'), id);
    return { patient: getPatient(app.db, therapistId, id) };
  });

  app.post('/onboarding/sample-case', async (request) => {
    const patient = createSampleCase(app.db, me(request));
    return { patient: { id: patient.id } };
  });

  app.post('/patients/bulk-import', async (request) => importCsv(app.db, me(request), text(bodyOf(request), 'csv', { max: 5_000_000, trim: false })));

  app.post('/patients/simplepractice-import', async (request) => {
    const body = bodyOf(request);
    return importVendorCsv(app.db, me(request), text(body, 'csv', { max: 5_000_000, trim: false }), text(body, 'timezone', { max: 64 }));
  });

  // Multipart only for this area's upload; the limit keeps a runaway file out of memory.
  await app.register(fastifyMultipart, { limits: { fileSize: 50 * 1024 * 1024, files: 1, fields: 4 } });

  app.post('/migration/simplepractice/upload', async (request) => {
    me(request);
    if (!request.isMultipart()) throw badRequest('Choose your SimplePractice export ZIP first.');
    let zip: Buffer | null = null;
    let password = '';
    for await (const part of request.parts()) {
      if (part.type === 'file') {
        if (part.fieldname === 'zip') zip = await part.toBuffer();
        else await part.toBuffer();
      } else if (part.fieldname === 'password' && typeof part.value === 'string') {
        password = part.value.slice(0, 200);
      }
    }
    if (!zip || zip.length === 0) throw badRequest('Choose your SimplePractice export ZIP first.');
    return readVendorZip(new Uint8Array(zip), password);
  });

  app.post('/migration/simplepractice/apply', async (request) => {
    const therapistId = me(request);
    const list = bodyOf(request).clients;
    if (!Array.isArray(list) || list.length === 0) throw badRequest('Select at least one client to import.');
    if (list.length > 1000) throw badRequest('Import at most 1000 clients at a time.');
    const rows = list.map((c) => {
      const f = c && typeof c === 'object' ? (c as Record<string, unknown>) : {};
      const pick = (k: string) => (typeof f[k] === 'string' ? (f[k] as string).trim().slice(0, 200) : '');
      return { first_name: pick('first_name'), last_name: pick('last_name'), email: pick('email'), phone: pick('phone'), date_of_birth: /^\d{4}-\d{2}-\d{2}$/.test(pick('date_of_birth')) ? pick('date_of_birth') : null };
    });
    return importRows(app.db, therapistId, rows);
  });

  app.post('/ai/client-summary', async (request, reply) => streamOverview(request, reply));

  app.get('/ai/letters/templates', async (request) => {
    me(request);
    return { templates: LETTER_TEMPLATES };
  });

  app.post('/ai/letters/generate', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const patientId = Number(body.patient_id);
    if (!Number.isSafeInteger(patientId) || patientId <= 0) throw badRequest('"patient_id" is missing.');
    const options = body.options && typeof body.options === 'object' && !Array.isArray(body.options) ? (body.options as Record<string, unknown>) : {};
    return { letter: createLetter(app.db, therapistId, getPatient(app.db, therapistId, patientId), text(body, 'template_id', { max: 60 }), options) };
  });

  app.put('/ai/letters/:letterId', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const status = body.status === 'finalized' ? 'finalized' : undefined;
    return { letter: updateLetter(app.db, therapistId, idParam(request, 'letterId'), text(body, 'content', { max: 50_000, trim: false }), status) };
  });

  async function streamOverview(request: FastifyRequest, reply: FastifyReply) {
    const therapistId = me(request);
    const body = bodyOf(request);
    const patientId = Number(body.patientId);
    if (!Number.isSafeInteger(patientId) || patientId <= 0) throw badRequest('"patientId" is missing.');
    // Built from the stored chart, never from what the caller claims the chart holds.
    const record = getPatient(app.db, therapistId, patientId);
    const summary = overviewOf(record, listSessions(app.db, therapistId, patientId));
    const words = summary.split(/(?<= )/);
    const lines: string[] = [];
    for (let i = 0; i < words.length; i += 6) lines.push(`data: ${JSON.stringify({ text: words.slice(i, i + 6).join('') })}\n\n`);
    lines.push('data: [DONE]\n\n');
    // A stream through reply.send keeps the hooks' headers (CORS for the desktop origin).
    return reply.type('text/event-stream; charset=utf-8').header('Cache-Control', 'no-cache').send(Readable.from(lines));
  }



};
