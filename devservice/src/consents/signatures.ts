import type { Db } from '../db.js';
import { ApiError, badRequest, conflict, type Fields, notFound } from '../http.js';
import { sha256Hex, signatureImage } from '../shared/signatures.js';
import { templateByKey } from './templates.js';

export const SIGNED_REQUEST = 'This document has been signed and can no longer be changed.';
export const CLOSED_REQUEST = 'This signature request is closed.';

export type RequestStatus = 'draft' | 'sent' | 'viewed' | 'signed' | 'declined' | 'voided';
export type RequestAction = 'send' | 'view' | 'sign' | 'decline' | 'void';

const MOVES: Record<RequestAction, { from: readonly RequestStatus[]; to: RequestStatus }> = {
  send: { from: ['draft'], to: 'sent' },
  view: { from: ['sent', 'viewed'], to: 'viewed' },
  sign: { from: ['sent', 'viewed'], to: 'signed' },
  decline: { from: ['sent', 'viewed'], to: 'declined' },
  void: { from: ['draft', 'sent', 'viewed'], to: 'voided' },
};

/**
 * The one place a request's status moves: draft → sent → viewed → signed or declined, voided
 * while still draft, sent or viewed. A signed request is locked (423); any other move that does
 * not fit is a conflict.
 */
export function nextStatus(status: RequestStatus, action: RequestAction): RequestStatus {
  if (status === 'signed') throw new ApiError(423, SIGNED_REQUEST);
  const move = MOVES[action];
  if (!move.from.includes(status)) {
    if (status === 'declined' || status === 'voided') throw conflict('request_closed', CLOSED_REQUEST);
    const done = { send: 'sent', view: 'viewed', sign: 'signed', decline: 'declined', void: 'voided' }[action];
    throw conflict('request_state', `A ${status} request cannot be ${done}.`);
  }
  return move.to;
}

export interface RequestRow {
  id: number;
  patient_id: number;
  packet_id: number | null;
  title: string;
  doc_kind: string;
  template_key: string | null;
  body_text: string | null;
  pdf: Buffer | null;
  document_sha256: string;
  status: RequestStatus;
  sent_at: string | null;
  viewed_at: string | null;
  signed_at: string | null;
  declined_at: string | null;
  voided_at: string | null;
  signer_name: string | null;
  signature_png: Buffer | null;
  signed_pdf: Buffer | null;
  created_at: string;
}

/** What the signature binds to: the uploaded PDF's bytes, or a template's title and wording. */
export const contentOf = (row: Pick<RequestRow, 'pdf' | 'title' | 'body_text'>): string | Uint8Array =>
  row.pdf ?? `${row.title}\n\n${row.body_text ?? ''}`;

export function requestRow(db: Db, id: number, patientId?: number): RequestRow {
  const row = db.prepare('SELECT * FROM signature_requests WHERE id = ?').get(id) as RequestRow | undefined;
  if (!row || (patientId !== undefined && row.patient_id !== patientId))
    throw notFound('That signature request is no longer there.');
  return row;
}

export function requestView(db: Db, row: RequestRow): Fields {
  const packet =
    row.packet_id === null
      ? null
      : (db.prepare('SELECT title, created_at FROM signature_packets WHERE id = ?').get(row.packet_id) as
          { title: string; created_at: string } | undefined);
  return {
    id: row.id,
    patient_id: row.patient_id,
    title: row.title,
    doc_kind: row.doc_kind,
    template_key: row.template_key,
    status: row.status,
    sent_at: row.sent_at,
    viewed_at: row.viewed_at,
    signed_at: row.signed_at,
    declined_at: row.declined_at,
    signer_name: row.signer_name,
    document_sha256: row.document_sha256,
    has_signed_pdf: row.signed_pdf !== null,
    packet_id: row.packet_id,
    packet_title: packet?.title ?? null,
    packet_created_at: packet?.created_at ?? null,
    created_at: row.created_at,
  };
}

export function listRequests(db: Db, patientId: number): Fields[] {
  const rows = db
    .prepare('SELECT * FROM signature_requests WHERE patient_id = ? ORDER BY id DESC')
    .all(patientId) as RequestRow[];
  return rows.map((row) => requestView(db, row));
}

export interface NewRequest {
  title?: string;
  templateKey?: string;
  pdf?: Buffer;
  packetId?: number | null;
  send?: boolean;
  at?: Date;
}

export function createRequest(db: Db, patientId: number, input: NewRequest): Fields {
  const at = (input.at ?? new Date()).toISOString();
  let title = (input.title ?? '').trim();
  let body: string | null = null;
  let docKind = 'custom';
  if (input.templateKey !== undefined) {
    const template = templateByKey(input.templateKey);
    if (!template) throw badRequest('Choose one of the consent templates.');
    title ||= template.title;
    body = template.body;
    docKind = template.key;
  } else if (!input.pdf) throw badRequest('Choose a template or upload a PDF.');
  if (!title) throw badRequest('Give the document a title.');
  if (title.length > 200) throw badRequest('That title is too long.');
  const send = input.send !== false;
  const content = contentOf({ pdf: input.pdf ?? null, title, body_text: body });
  const result = db
    .prepare(
      `INSERT INTO signature_requests (patient_id, packet_id, title, doc_kind, template_key, body_text, pdf, document_sha256,
         status, sent_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      patientId,
      input.packetId ?? null,
      title,
      docKind,
      input.templateKey ?? null,
      body,
      input.pdf ?? null,
      sha256Hex(content),
      send ? 'sent' : 'draft',
      send ? at : null,
      at,
    );
  return requestView(db, requestRow(db, Number(result.lastInsertRowid)));
}

export function createPacket(db: Db, patientId: number, title: string, keys: string[]): Fields {
  const clean = [...new Set(keys)];
  if (clean.length === 0 || !clean.every((key) => templateByKey(key))) throw badRequest('Choose the consents to send.');
  const packetTitle = title.trim() || 'Intake consent packet';
  if (packetTitle.length > 200) throw badRequest('That title is too long.');
  return db.transaction(() => {
    const at = new Date().toISOString();
    const packetId = Number(
      db
        .prepare('INSERT INTO signature_packets (patient_id, title, created_at) VALUES (?, ?, ?)')
        .run(patientId, packetTitle, at).lastInsertRowid,
    );
    for (const key of clean) createRequest(db, patientId, { templateKey: key, packetId });
    return packetView(db, packetId);
  })();
}

export function packetView(db: Db, packetId: number): Fields {
  const packet = db.prepare('SELECT * FROM signature_packets WHERE id = ?').get(packetId) as
    { id: number; title: string; created_at: string } | undefined;
  if (!packet) throw notFound('That packet is no longer there.');
  const documents = (
    db.prepare('SELECT * FROM signature_requests WHERE packet_id = ? ORDER BY id').all(packetId) as RequestRow[]
  ).map((row) => requestView(db, row));
  const live = documents.filter((d) => d.status !== 'voided');
  const signed = live.filter((d) => d.status === 'signed').length;
  return {
    packet_id: packet.id,
    packet_title: packet.title,
    created_at: packet.created_at,
    status:
      live.length > 0 && signed === live.length
        ? 'signed'
        : live.some((d) => d.status === 'viewed')
          ? 'viewed'
          : live.length
            ? 'sent'
            : 'voided',
    signed_count: signed,
    total_count: live.length,
    documents,
  };
}

export function listPackets(db: Db, patientId: number): Fields[] {
  const ids = db
    .prepare('SELECT id FROM signature_packets WHERE patient_id = ? ORDER BY id DESC')
    .pluck()
    .all(patientId) as number[];
  return ids.map((id) => packetView(db, id));
}

export function moveRequest(db: Db, row: RequestRow, action: RequestAction): RequestRow {
  const to = nextStatus(row.status, action);
  const stamp = { send: 'sent_at', view: 'viewed_at', sign: 'signed_at', decline: 'declined_at', void: 'voided_at' }[
    action
  ];
  // The first view is the one recorded; looking again does not move the time.
  if (action === 'view' && row.status === 'viewed') return row;
  db.prepare(`UPDATE signature_requests SET status = ?, ${stamp} = ? WHERE id = ? AND status = ?`).run(
    to,
    new Date().toISOString(),
    row.id,
    row.status,
  );
  return requestRow(db, row.id);
}

export interface Signing {
  agree: unknown;
  typed: unknown;
  image: unknown;
}

/** The client's consent and signature, checked; the image, when drawn, by its bytes. */
export function checkSigning(row: RequestRow, signing: Signing): { name: string; image: Buffer | null } {
  nextStatus(row.status, 'sign');
  if (signing.agree !== true) throw badRequest('Tick the box to agree to sign electronically.');
  const name = typeof signing.typed === 'string' ? signing.typed.trim() : '';
  if (name.length > 200) throw badRequest('That name is too long.');
  const image =
    signing.image === undefined || signing.image === null || signing.image === ''
      ? null
      : signatureImage(signing.image);
  if (!name && !image) throw badRequest('Type your full legal name or draw your signature.');
  if (sha256Hex(contentOf(row)) !== row.document_sha256)
    throw new ApiError(409, 'This document changed after it was sent. Ask your clinician to send it again.');
  return { name, image };
}
