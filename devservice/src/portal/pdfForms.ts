import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify';
import { requireClinician } from '../auth/sessions.js';
import type { Db } from '../db.js';
import { ApiError, badRequest, bodyOf, type Fields, idParam, notFound, objectField, text } from '../http.js';
import { isPdf } from '../shared/fileTypes.js';
import { activeChart } from './charts.js';
import { logActivity } from './home.js';
import { MAX_UPLOAD_BYTES, storeDocument } from './messages.js';
import { checkFields, fillPdf, type PdfField, readPdf } from './pdfFill.js';

interface FormRow {
  id: number;
  therapist_id: number;
  patient_id: number | null;
  title: string;
  page_count: number;
  fields: string;
  assigned: number;
  submitted_at: string | null;
  document_id: number | null;
  created_at: string;
}

const SUMMARY =
  'id, therapist_id, patient_id, title, page_count, fields, assigned, submitted_at, document_id, created_at';

function view(row: FormRow, withFields = false): Fields {
  const fields = JSON.parse(row.fields) as PdfField[];
  return {
    id: row.id,
    title: row.title,
    page_count: row.page_count,
    patient_id: row.patient_id,
    assigned: row.assigned === 1,
    has_fields: fields.length > 0,
    status: row.submitted_at ? 'filled' : 'draft',
    submitted_at: row.submitted_at,
    document_id: row.document_id,
    created_at: row.created_at,
    ...(withFields ? { fields } : {}),
  };
}

function ownForm(db: Db, therapistId: number, id: number): FormRow {
  const row = db.prepare(`SELECT ${SUMMARY} FROM pdf_forms WHERE id = ? AND therapist_id = ?`).get(id, therapistId) as
    FormRow | undefined;
  if (!row) throw notFound('That form was not found.');
  return row;
}

function sendPdf(reply: FastifyReply, bytes: Buffer, name: string) {
  return reply
    .header('content-type', 'application/pdf')
    .header('content-disposition', `attachment; filename*=UTF-8''${encodeURIComponent(name)}`)
    .header('x-content-type-options', 'nosniff')
    .send(bytes);
}

async function readUpload(request: FastifyRequest): Promise<{ bytes: Buffer; title: string }> {
  if (!request.isMultipart()) throw badRequest('Choose a PDF first.');
  let bytes: Buffer | null = null;
  let title = '';
  try {
    for await (const part of request.parts()) {
      if (part.type === 'file' && part.fieldname === 'pdf') bytes = await part.toBuffer();
      else if (part.type === 'field' && part.fieldname === 'title') title = String(part.value);
    }
  } catch (error) {
    const status = (error as { statusCode?: number }).statusCode;
    if (status === 413) throw new ApiError(413, 'That PDF is larger than 10 MB.');
    throw badRequest('The upload did not finish. Try again.');
  }
  if (!bytes || !isPdf(bytes)) throw badRequest('Choose a PDF file.');
  return { bytes, title: title.trim().slice(0, 200) || 'Form' };
}

/** Clinician-built PDF forms, and the client filling and signing the ones sent to their portal. */
export const pdfFormRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  await app.register(fastifyMultipart, { limits: { fileSize: MAX_UPLOAD_BYTES, files: 1, fields: 2 } });

  app.get('/pdf-forms', async (request) => {
    const therapistId = requireClinician(request);
    const rows = db
      .prepare(`SELECT ${SUMMARY} FROM pdf_forms WHERE therapist_id = ? ORDER BY created_at DESC, id DESC`)
      .all(therapistId) as FormRow[];
    return { forms: rows.map((r) => view(r)) };
  });

  app.post('/pdf-forms', async (request) => {
    const therapistId = requireClinician(request);
    const upload = await readUpload(request);
    const doc = await readPdf(upload.bytes);
    const at = new Date().toISOString();
    const id = db
      .prepare(
        'INSERT INTO pdf_forms (therapist_id, title, pdf, page_count, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)',
      )
      .run(therapistId, upload.title, upload.bytes, doc.getPageCount(), at, at).lastInsertRowid;
    return { form: view(ownForm(db, therapistId, Number(id)), true) };
  });

  app.get('/pdf-forms/:id', async (request) => ({
    form: view(ownForm(db, requireClinician(request), idParam(request)), true),
  }));

  app.get('/pdf-forms/:id/download', async (request, reply) => {
    const row = ownForm(db, requireClinician(request), idParam(request));
    const bytes = db.prepare('SELECT pdf FROM pdf_forms WHERE id = ?').pluck().get(row.id) as Buffer;
    return sendPdf(reply, bytes, `${row.title}.pdf`);
  });

  app.put('/pdf-forms/:id', async (request) => {
    const therapistId = requireClinician(request);
    const row = ownForm(db, therapistId, idParam(request));
    const fields = bodyOf(request);
    if (fields.fields !== undefined) {
      if (row.submitted_at)
        throw new ApiError(409, 'The client has submitted this form; its fields can no longer change.');
      db.prepare('UPDATE pdf_forms SET fields = ?, updated_at = ? WHERE id = ?').run(
        JSON.stringify(checkFields(fields.fields, row.page_count)),
        new Date().toISOString(),
        row.id,
      );
    }
    if (fields.patient_id !== undefined) {
      const patientId = fields.patient_id === null ? null : Number(fields.patient_id);
      if (
        patientId !== null &&
        db.prepare('SELECT therapist_id FROM patients WHERE id = ?').pluck().get(patientId) !== therapistId
      ) {
        throw notFound('Client not found.');
      }
      db.prepare(
        'UPDATE pdf_forms SET patient_id = ?, assigned = CASE WHEN ? IS NULL THEN 0 ELSE assigned END WHERE id = ?',
      ).run(patientId, patientId, row.id);
    }
    return { form: view(ownForm(db, therapistId, row.id), true) };
  });

  app.delete('/pdf-forms/:id', async (request) => {
    const row = ownForm(db, requireClinician(request), idParam(request));
    db.prepare('DELETE FROM pdf_forms WHERE id = ?').run(row.id);
    return { ok: true };
  });

  app.post('/pdf-forms/:id/assign', async (request) => {
    const therapistId = requireClinician(request);
    const row = ownForm(db, therapistId, idParam(request));
    if (row.patient_id === null) throw badRequest('Attach a client first.');
    db.prepare('UPDATE pdf_forms SET assigned = ? WHERE id = ?').run(bodyOf(request).assigned === true ? 1 : 0, row.id);
    return { form: view(ownForm(db, therapistId, row.id), true) };
  });

  const clientForm = (request: FastifyRequest) => {
    const chart = activeChart(db, request);
    const row = db
      .prepare(`SELECT ${SUMMARY} FROM pdf_forms WHERE id = ? AND patient_id = ? AND assigned = 1`)
      .get(idParam(request), chart.patientId) as FormRow | undefined;
    if (!row) throw notFound('Could not open this form');
    return { chart, row };
  };

  app.get('/client-portal/pdf-forms', async (request) => {
    const chart = activeChart(db, request);
    const rows = db
      .prepare(
        `SELECT ${SUMMARY} FROM pdf_forms WHERE patient_id = ? AND assigned = 1 ORDER BY created_at DESC, id DESC`,
      )
      .all(chart.patientId) as FormRow[];
    return { forms: rows.map((r) => view(r)) };
  });

  app.get('/client-portal/pdf-forms/:id', async (request) => ({ form: view(clientForm(request).row, true) }));

  app.get('/client-portal/pdf-forms/:id/file', async (request, reply) => {
    const { row } = clientForm(request);
    return sendPdf(
      reply,
      db.prepare('SELECT pdf FROM pdf_forms WHERE id = ?').pluck().get(row.id) as Buffer,
      `${row.title}.pdf`,
    );
  });

  app.post('/client-portal/pdf-forms/:id/submit', async (request) => {
    const { chart, row } = clientForm(request);
    if (row.submitted_at) throw new ApiError(409, 'This form has already been submitted.');
    const body = bodyOf(request);
    const values = body.values === undefined ? {} : objectField(body, 'values');
    const fields = JSON.parse(row.fields) as PdfField[];
    const signature = fields.find((f) => f.type === 'signature');
    if (signature && !body.signature_image) throw badRequest('Please answer all required questions and sign.');
    const original = db.prepare('SELECT pdf FROM pdf_forms WHERE id = ?').pluck().get(row.id) as Buffer;
    const name =
      text(body, 'signer_name', { max: 200 }) ||
      (db.prepare('SELECT full_name FROM client_accounts WHERE id = ?').pluck().get(chart.accountId) as string);
    const filled = await fillPdf(original, fields, values, { name, signatureDataUrl: body.signature_image });
    const at = new Date().toISOString();
    const documentId = db.transaction(() => {
      const spent = db
        .prepare('UPDATE pdf_forms SET submitted_at = ? WHERE id = ? AND submitted_at IS NULL')
        .run(at, row.id);
      if (spent.changes !== 1) throw new ApiError(409, 'This form has already been submitted.');
      const id = storeDocument(db, chart.patientId, {
        source: 'pdf_form',
        label: `${row.title} (signed).pdf`,
        bytes: Buffer.from(filled.bytes),
        accountId: chart.accountId,
      });
      db.prepare('UPDATE pdf_forms SET document_id = ? WHERE id = ?').run(id, row.id);
      return id;
    })();
    logActivity(db, chart.accountId, 'Submitted a form');
    return { ok: true, document_id: documentId, signature_sha256: filled.signatureDigest };
  });
};
