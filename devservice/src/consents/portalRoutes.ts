import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import type { Db } from '../db.js';
import { storeDocument } from '../documents/store.js';
import { ApiError, bodyOf, type Fields, idParam } from '../http.js';
import { activeChart } from '../portal/charts.js';
import { portalForm, portalForms, submitPortalForm } from './forms.js';
import { pdfReply, requestFile, signedPdf } from './pdf.js';
import {
  checkSigning,
  moveRequest,
  nextStatus,
  requestRow,
  requestView,
  type RequestRow,
  type Signing,
} from './signatures.js';

/** What the client sees of a request; drafts stay with the clinician until sent. */
function portalRequest(db: Db, patientId: number, id: number): RequestRow {
  const row = requestRow(db, id, patientId);
  if (row.status === 'draft') throw new ApiError(404, 'Could not open the signature request');
  return row;
}

const portalView = (db: Db, row: RequestRow): Fields => {
  const view = requestView(db, row);
  return {
    id: view.id,
    title: view.title,
    status: view.status,
    signer_name: view.signer_name,
    signed_at: view.signed_at,
    packet_id: view.packet_id,
    packet_title: view.packet_title,
    packet_created_at: view.packet_created_at,
    has_signed_pdf: view.has_signed_pdf,
  };
};

/**
 * Signs a request: checked first, the signed copy made, then written only if nobody else signed,
 * declined or voided it meanwhile. The signed copy is kept in the chart's documents, locked.
 */
export async function signRequest(db: Db, row: RequestRow, signing: Signing): Promise<RequestRow> {
  const { name, image } = checkSigning(row, signing);
  const signedAt = new Date().toISOString();
  const pdf = await signedPdf(row, { name, image, signedAt });
  db.transaction(() => {
    const current = requestRow(db, row.id);
    nextStatus(current.status, 'sign');
    db.prepare(
      `UPDATE signature_requests SET status = 'signed', signed_at = ?, signer_name = ?, signature_png = ?, signed_pdf = ?
        WHERE id = ?`,
    ).run(signedAt, name || null, image, pdf, row.id);
    storeDocument(db, row.patient_id, {
      kind: 'consent',
      label: `${row.title} (signed)`,
      originalName: `${row.title}.pdf`,
      bytes: pdf,
      signedAt,
      createdAt: signedAt,
    });
  })();
  return requestRow(db, row.id);
}

/** The client's forms and signature requests, always for the chart the portal is acting for. */
export const clientPortalRoutes: FastifyPluginAsync = async (app) => {
  const patientOf = (request: FastifyRequest) => activeChart(app.db, request).patientId;

  app.get('/client-portal/forms', async (request) => ({ forms: portalForms(app.db, patientOf(request)) }));
  app.get('/client-portal/forms/:id', async (request) => ({
    form: portalForm(app.db, patientOf(request), idParam(request)),
  }));
  app.post('/client-portal/forms/:id/submit', async (request) =>
    submitPortalForm(app.db, patientOf(request), idParam(request), bodyOf(request)),
  );

  app.get('/client-portal/signatures', async (request) => {
    const patientId = patientOf(request);
    const rows = app.db
      .prepare("SELECT * FROM signature_requests WHERE patient_id = ? AND status <> 'draft' ORDER BY id DESC")
      .all(patientId) as RequestRow[];
    return { requests: rows.map((row) => portalView(app.db, row)) };
  });
  app.get('/client-portal/signatures/:id', async (request) => {
    const row = portalRequest(app.db, patientOf(request), idParam(request));
    const seen = row.status === 'sent' ? moveRequest(app.db, row, 'view') : row;
    return { request: { ...portalView(app.db, seen), body: seen.body_text, is_pdf: seen.pdf !== null } };
  });
  app.get('/client-portal/signatures/:id/file', async (request, reply) => {
    const row = portalRequest(app.db, patientOf(request), idParam(request));
    return pdfReply(reply, `document-${row.id}.pdf`, await requestFile(row, false));
  });
  app.post('/client-portal/signatures/:id/sign', async (request) => {
    const row = portalRequest(app.db, patientOf(request), idParam(request));
    const body = bodyOf(request);
    const signed = await signRequest(app.db, row, {
      agree: body.agree,
      typed: body.signature_typed,
      image: body.signature_image,
    });
    return { request: portalView(app.db, signed) };
  });
  app.post('/client-portal/signatures/:id/decline', async (request) => {
    const row = portalRequest(app.db, patientOf(request), idParam(request));
    return { request: portalView(app.db, moveRequest(app.db, row, 'decline')) };
  });
  app.get('/client-portal/signatures/:id/download', async (request, reply) => {
    const row = portalRequest(app.db, patientOf(request), idParam(request));
    return pdfReply(reply, `signed-document-${row.id}.pdf`, await requestFile(row, true));
  });
};
