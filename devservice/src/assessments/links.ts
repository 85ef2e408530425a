import { randomBytes } from 'node:crypto';
import { sha256 } from '../auth/passwords.js';
import type { Db } from '../db.js';
import { ApiError, badRequest, type Fields, notFound } from '../http.js';
import { getPatient, type PatientRecord } from '../patients/store.js';
import { type Instrument } from './scoring.js';
import { now } from './rows.js';
import { administer, instrumentOf, memberLabel } from './store.js';

/** Links a client answers without signing in: created, listed, revoked, opened and answered. */

const LINK_DAYS = [3, 7, 14];

export interface LinkRow {
  id: number;
  token_digest: string;
  patient_id: number;
  template_type: string;
  member_label: string | null;
  expires_at: string;
  completed_at: string | null;
  revoked_at: string | null;
  created_at: string;
  /** The administration the answers became. */
  assessment_id: number | null;
}

export function newToken(): string {
  return randomBytes(24).toString('base64url');
}

export interface CreatedLink {
  token: string;
  patient: PatientRecord;
  instrument: Instrument;
  expiresAt: string;
}

export function createLink(db: Db, therapistId: number, body: Fields): CreatedLink {
  const patientId = Number(body.patient_id);
  if (!Number.isInteger(patientId)) throw badRequest('Choose a client.');
  const patient = getPatient(db, therapistId, patientId);
  const instrument = instrumentOf(body.template_type);
  const days = body.expires_days === undefined ? 7 : Number(body.expires_days);
  if (!LINK_DAYS.includes(days)) throw badRequest('A link lasts 3, 7 or 14 days.');
  const token = newToken();
  const expiresAt = new Date(Date.now() + days * 86_400_000).toISOString();
  db.prepare(
    `INSERT INTO assessment_links (token_digest, patient_id, template_type, member_label, expires_at, created_at)
     VALUES (?, ?, ?, ?, ?, ?)`,
  ).run(sha256(token), patient.id, instrument.id, memberLabel(body.member_label), expiresAt, now());
  return { token, patient, instrument, expiresAt };
}

export function listLinks(db: Db, therapistId: number, patientId: number): Fields[] {
  getPatient(db, therapistId, patientId);
  const rows = db
    .prepare(
      'SELECT * FROM assessment_links WHERE patient_id = ? AND revoked_at IS NULL ORDER BY created_at DESC, id DESC',
    )
    .all(patientId) as LinkRow[];
  const at = now();
  // The token itself is shown once, when the link is made; a row is known by its id from then on.
  return rows.map((row) => ({
    id: row.id,
    template_type: row.template_type,
    member_label: row.member_label,
    expires_at: row.expires_at,
    completed_at: row.completed_at,
    created_at: row.created_at,
    status: row.completed_at ? 'completed' : row.expires_at < at ? 'expired' : 'active',
  }));
}

/** By the link's id as listed, or by the token itself for a caller that kept the link. */
export function revokeLink(db: Db, therapistId: number, reference: string): void {
  const byId = /^\d{1,15}$/.test(reference);
  const row = db
    .prepare(
      `SELECT l.* FROM assessment_links l JOIN patients p ON p.id = l.patient_id
       WHERE ${byId ? 'l.id' : 'l.token_digest'} = ? AND p.therapist_id = ? AND l.revoked_at IS NULL`,
    )
    .get(byId ? Number(reference) : sha256(reference), therapistId) as LinkRow | undefined;
  if (!row) throw notFound('Link not found.');
  db.prepare('UPDATE assessment_links SET revoked_at = ? WHERE id = ?').run(now(), row.id);
}

/** A link that can still be answered, or the refusal the public page shows. */
function openLink(db: Db, token: string): { link: LinkRow; instrument: Instrument; therapistId: number } {
  const row = db
    .prepare(
      'SELECT l.*, p.therapist_id FROM assessment_links l JOIN patients p ON p.id = l.patient_id WHERE l.token_digest = ?',
    )
    .get(sha256(token)) as (LinkRow & { therapist_id: number }) | undefined;
  if (!row || row.revoked_at)
    throw new ApiError(404, 'This link is no longer valid. Ask your clinician for a new one.');
  if (row.completed_at) throw new ApiError(410, 'This link has already been used.');
  if (row.expires_at < now()) throw new ApiError(410, 'This link has expired. Ask your clinician for a new one.');
  return { link: row, instrument: instrumentOf(row.template_type), therapistId: row.therapist_id };
}

export function publicLinkView(db: Db, token: string): Fields {
  const { link, instrument } = openLink(db, token);
  return linkView(link, instrument);
}

/** What a client answering a link sees of it: the instrument's items, never its scoring. */
export function linkView(link: LinkRow, instrument: Instrument): Fields {
  return {
    name: instrument.name,
    instructions: instrument.instructions ?? '',
    member_label: link.member_label,
    timeEstimate: instrument.timeEstimate,
    options: instrument.options,
    questions: instrument.questions.map((question) => ({
      id: question.id,
      text: question.text,
      ...(question.section ? { section: question.section } : {}),
      ...(question.options ? { options: question.options } : {}),
    })),
  };
}

/** Stores the answers and spends the link, both or neither. */
export function submitPublicLink(db: Db, token: string, responses: unknown): Fields {
  return db.transaction(() => {
    const { link, therapistId } = openLink(db, token);
    return answerLink(db, link, therapistId, responses);
  })();
}

/**
 * Scores, stores and alerts as any administration does, then spends the link. The caller has
 * checked the link is open and runs this in a transaction with that check.
 */
export function answerLink(db: Db, link: LinkRow, therapistId: number, responses: unknown): Fields {
  const record = administer(db, therapistId, {
    patientId: link.patient_id,
    templateType: link.template_type,
    responses,
    memberLabel: link.member_label,
    source: 'link',
  });
  db.prepare('UPDATE assessment_links SET completed_at = ?, assessment_id = ? WHERE id = ?').run(
    now(),
    record.id,
    link.id,
  );
  return {
    total_score: record.total_score,
    severity_level: record.severity_level,
    show_crisis_resources: record.show_crisis_resources,
  };
}
