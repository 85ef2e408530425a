import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify';
import type { Db } from '../db.js';
import { ApiError, badRequest, bodyOf, type Fields, idParam, notFound, text } from '../http.js';
import { isHeif, isJpeg, isPdf, isPng, isWebp } from '../shared/fileTypes.js';
import { sha256Hex } from '../shared/signatures.js';
import { activeChart, type PortalChart } from './charts.js';
import { logActivity } from './home.js';

export const MAX_UPLOAD_BYTES = 10 * 1024 * 1024;
export const MAX_MESSAGE_CHARS = 5000;
export const UNSUPPORTED_FILE = 'Upload a PDF or a photo (JPEG, PNG, WebP or HEIC).';

/**
 * Words that mean the client may not be safe. A match does not block the message: it reaches the
 * clinician flagged, and the client is shown where to get help now, since messages are not
 * read around the clock.
 */
const RISK_WORDS =
  /\b(kill (my ?self|me)|suicid\w*|end (my|it all)|want to die|hurt (my ?self|someone)|self[- ]harm|overdose|no reason to live)\b/i;

export const SAFETY_GUIDANCE =
  'Messages are not monitored around the clock. If you are in danger or thinking about harming yourself, call or text 988, or call 911 now.';

/** The type a file is by its bytes; what the upload claims does not count. */
export function sniffedType(bytes: Buffer): string | null {
  if (isPdf(bytes)) return 'application/pdf';
  if (isJpeg(bytes)) return 'image/jpeg';
  if (isPng(bytes)) return 'image/png';
  if (isWebp(bytes)) return 'image/webp';
  if (isHeif(bytes)) return 'image/heic';
  return null;
}

export function storeDocument(
  db: Db,
  patientId: number,
  input: { source: 'client_upload' | 'shared' | 'pdf_form'; label: string; bytes: Buffer; accountId?: number | null },
): number {
  const mime = sniffedType(input.bytes);
  if (!mime) throw badRequest(UNSUPPORTED_FILE);
  // A label is shown as text and offered as a download name: no path, no control characters.
  const label =
    input.label
      .replace(/[\\/]/g, '_')
      .replace(/\p{Cc}/gu, '')
      .trim()
      .slice(0, 200) || 'Document';
  return Number(
    db
      .prepare(
        `INSERT INTO portal_documents (patient_id, source, label, mime_type, bytes, sha256, uploaded_by_account_id, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(
        patientId,
        input.source,
        label,
        mime,
        input.bytes,
        sha256Hex(input.bytes),
        input.accountId ?? null,
        new Date().toISOString(),
      ).lastInsertRowid,
  );
}

const DOCUMENT_COLUMNS = 'id, source, label, mime_type, length(bytes) AS size, client_viewed_at, created_at';

export function listDocuments(db: Db, patientId: number): Fields[] {
  return db
    .prepare(`SELECT ${DOCUMENT_COLUMNS} FROM portal_documents WHERE patient_id = ? ORDER BY created_at DESC, id DESC`)
    .all(patientId) as Fields[];
}

/**
 * Sends a stored file as a download only: the browser is told the sniffed type, not to guess
 * another, and to run nothing in it, so an upload can never act as a page on this origin.
 */
export function sendDocument(db: Db, reply: FastifyReply, patientId: number, id: number): FastifyReply {
  const row = db
    .prepare('SELECT label, mime_type, bytes FROM portal_documents WHERE id = ? AND patient_id = ?')
    .get(id, patientId) as { label: string; mime_type: string; bytes: Buffer } | undefined;
  if (!row) throw notFound('Could not open the document');
  const name = encodeURIComponent(row.label);
  return reply
    .header('content-type', row.mime_type)
    .header('content-disposition', `attachment; filename*=UTF-8''${name}`)
    .header('x-content-type-options', 'nosniff')
    .header('content-security-policy', "sandbox; default-src 'none'")
    .send(row.bytes);
}

export function listMessages(db: Db, patientId: number): Fields[] {
  return db
    .prepare(
      `SELECT m.id, m.sender_type, m.content, m.flagged_risk, m.client_viewed_at, m.therapist_viewed_at, m.created_at,
              d.id AS attachment_id, d.label AS attachment_label, d.mime_type AS attachment_type
       FROM portal_messages m LEFT JOIN portal_documents d ON d.id = m.document_id AND d.patient_id = m.patient_id
       WHERE m.patient_id = ? ORDER BY m.created_at, m.id`,
    )
    .all(patientId) as Fields[];
}

/** A message as typed: plain text, never markup, kept whole up to the limit. */
export function messageText(fields: Fields): string {
  const content = text(fields, 'content', { max: MAX_MESSAGE_CHARS + 1 });
  if (content.length > MAX_MESSAGE_CHARS) throw badRequest(`Messages are limited to ${MAX_MESSAGE_CHARS} characters.`);
  return content;
}

export function postMessage(
  db: Db,
  chart: { patientId: number },
  input: { sender: 'client' | 'therapist'; content: string; documentId?: number | null; accountId?: number | null },
): Fields {
  if (!input.content && !input.documentId) throw badRequest('Write a message first.');
  if (input.documentId) {
    const owned = db
      .prepare('SELECT 1 FROM portal_documents WHERE id = ? AND patient_id = ?')
      .get(input.documentId, chart.patientId);
    if (!owned) throw badRequest('That attachment is not on this chart.');
  }
  const flagged = input.sender === 'client' && RISK_WORDS.test(input.content);
  const at = new Date().toISOString();
  const id = db
    .prepare(
      `INSERT INTO portal_messages (patient_id, sender_type, sender_account_id, content, document_id, flagged_risk, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      chart.patientId,
      input.sender,
      input.accountId ?? null,
      input.content,
      input.documentId ?? null,
      flagged ? 1 : 0,
      at,
    ).lastInsertRowid;
  const message = listMessages(db, chart.patientId).find((m) => m.id === Number(id));
  return flagged ? { message, safety_guidance: SAFETY_GUIDANCE } : { message };
}

async function readUpload(request: FastifyRequest): Promise<{ bytes: Buffer; label: string }> {
  if (!request.isMultipart()) throw badRequest('Choose a file first.');
  let file: Buffer | null = null;
  let name = '';
  let label = '';
  try {
    for await (const part of request.parts()) {
      if (part.type === 'file' && part.fieldname === 'file') {
        file = await part.toBuffer();
        name = part.filename;
      } else if (part.type === 'field' && part.fieldname === 'document_label') {
        label = String(part.value);
      }
    }
  } catch (error) {
    const status = (error as { statusCode?: number }).statusCode;
    if (status === 413) throw new ApiError(413, 'That file is larger than 10 MB.');
    if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
    throw badRequest('The upload did not finish. Try again.');
  }
  if (!file || file.length === 0) throw badRequest('Choose a file first.');
  return { bytes: file, label: label || name };
}

/** Messages and documents of the active chart, as the client sees them. */
export const messageRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  await app.register(fastifyMultipart, { limits: { fileSize: MAX_UPLOAD_BYTES, files: 1, fields: 4 } });

  app.get('/client-portal/messages', async (request) => {
    const chart = activeChart(db, request);
    const messages = listMessages(db, chart.patientId);
    db.prepare(
      "UPDATE portal_messages SET client_viewed_at = ? WHERE patient_id = ? AND sender_type = 'therapist' AND client_viewed_at IS NULL",
    ).run(new Date().toISOString(), chart.patientId);
    return { messages };
  });

  app.post('/client-portal/messages', async (request) => {
    const chart = activeChart(db, request);
    const fields = bodyOf(request);
    const documentId =
      fields.document_id === undefined || fields.document_id === null ? null : Number(fields.document_id);
    if (documentId !== null && !Number.isInteger(documentId)) throw badRequest('That attachment is not on this chart.');
    const answer = postMessage(db, chart, {
      sender: 'client',
      content: messageText(fields),
      documentId,
      accountId: chart.accountId,
    });
    logActivity(db, chart.accountId, 'Sent a message');
    return answer;
  });

  app.get('/client-portal/documents', async (request) => {
    const chart: PortalChart = activeChart(db, request);
    return { documents: listDocuments(db, chart.patientId) };
  });

  app.post('/client-portal/documents', async (request) => {
    const chart = activeChart(db, request);
    const upload = await readUpload(request);
    const id = storeDocument(db, chart.patientId, { source: 'client_upload', ...upload, accountId: chart.accountId });
    logActivity(db, chart.accountId, 'Uploaded a document');
    return { document: listDocuments(db, chart.patientId).find((d) => d.id === id) };
  });

  app.get('/client-portal/documents/:id/file', async (request, reply) => {
    const chart = activeChart(db, request);
    const id = idParam(request);
    db.prepare(
      'UPDATE portal_documents SET client_viewed_at = coalesce(client_viewed_at, ?) WHERE id = ? AND patient_id = ?',
    ).run(new Date().toISOString(), id, chart.patientId);
    return sendDocument(db, reply, chart.patientId, id);
  });
};
