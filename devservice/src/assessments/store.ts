import { randomBytes } from 'node:crypto';
import { sha256 } from '../auth/passwords.js';
import type { Db } from '../db.js';
import { ApiError, badRequest, type Fields, isCalendarDate, notFound } from '../http.js';
import { getPatient, type PatientRecord } from '../patients/store.js';
import {
  answersAllowed,
  answersFromResponses,
  instrumentById,
  type Instrument,
  maxScore,
  scoreAnswers,
  severityFor,
  trendOf,
} from './scoring.js';

/**
 * Administrations of a client's measures, links the client answers without signing in, mood
 * check-ins and the alerts they raise. Change and trend are worked out when read, from the
 * administrations before each one, so an import or a late link never leaves them stale.
 */
export interface AssessmentRow {
  id: number;
  patient_id: number;
  template_type: string;
  responses: string;
  total_score: number | string | null;
  severity_level: string | null;
  severity_color: string | null;
  risk_flags: string;
  clusters: string | null;
  member_label: string | null;
  notes: string | null;
  session_id: number | null;
  source: string;
  administered_at: string;
  completed_at: string;
  created_at: string;
}

const now = () => new Date().toISOString();

function parseJson<T>(text: string | null, fallback: T): T {
  if (!text) return fallback;
  try {
    return JSON.parse(text) as T;
  } catch {
    return fallback;
  }
}

/** Rows of a client in administration order, with change and trend per instrument and member. */
export function recordsOf(rows: readonly AssessmentRow[]): Fields[] {
  const series = new Map<string, number[]>();
  return rows.map((row) => {
    const key = `${row.template_type}\u0000${row.member_label ?? ''}`;
    const before = series.get(key) ?? [];
    const score = typeof row.total_score === 'number' ? row.total_score : null;
    const previous = before.length > 0 ? (before[before.length - 1] as number) : null;
    const after = score === null ? before : [...before, score];
    series.set(key, after);
    const riskFlags = parseJson<string[]>(row.risk_flags, []);
    return {
      id: row.id,
      patient_id: row.patient_id,
      template_type: row.template_type,
      total_score: row.total_score,
      severity_level: row.severity_level,
      severity: row.severity_level,
      severity_color: row.severity_color ?? '#6B7280',
      score_change: previous !== null && score !== null ? score - previous : null,
      risk_flags: riskFlags,
      trend: trendOf(instrumentById(row.template_type), after) ?? 'STABLE',
      clusters: parseJson<Record<string, number> | null>(row.clusters, null),
      member_label: row.member_label,
      notes: row.notes,
      session_id: row.session_id,
      source: row.source,
      administered_at: row.administered_at,
      completed_at: row.completed_at,
      created_at: row.created_at,
    };
  });
}

export function rowsOfPatient(db: Db, patientId: number): AssessmentRow[] {
  return db
    .prepare('SELECT * FROM assessments WHERE patient_id = ? ORDER BY administered_at, id')
    .all(patientId) as AssessmentRow[];
}

/**
 * Each client's latest measure, read from the administrations themselves so the caseload and the
 * chart header can never disagree with the measure history. The newest administration wins; of
 * several given at the same time, the first given. Its trend is the direction of its score against
 * the one before it on the same instrument.
 */
export function latestMeasures(db: Db, therapistId: number, patientId?: number): Map<number, Fields> {
  const rows = db
    .prepare(
      `SELECT a.* FROM assessments a JOIN patients p ON p.id = a.patient_id
       WHERE p.therapist_id = ? AND (? IS NULL OR a.patient_id = ?)
       ORDER BY a.patient_id, a.administered_at, a.id`,
    )
    .all(therapistId, patientId ?? null, patientId ?? null) as AssessmentRow[];
  const byPatient = new Map<number, AssessmentRow[]>();
  for (const row of rows) byPatient.set(row.patient_id, [...(byPatient.get(row.patient_id) ?? []), row]);
  const latest = new Map<number, Fields>();
  for (const [id, own] of byPatient) {
    let newest: Fields | undefined;
    for (const record of recordsOf(own)) {
      if (typeof record.total_score !== 'number') continue;
      if (!newest || String(record.administered_at) > String(newest.administered_at)) newest = record;
    }
    if (!newest) continue;
    const change = typeof newest.score_change === 'number' ? newest.score_change : 0;
    latest.set(id, {
      type: newest.template_type,
      score: newest.total_score,
      // The chips colour the score by its severity, not by one calm colour for every score.
      severity_level: newest.severity_level ?? null,
      severity_color: newest.severity_color ?? null,
      ...(change > 0 ? { trend: 'up' } : change < 0 ? { trend: 'down' } : {}),
      administered_at: newest.administered_at,
    });
  }
  return latest;
}

/** Newest first, as the chart lists them. */
export function listAssessments(db: Db, therapistId: number, patientId: number): Fields[] {
  getPatient(db, therapistId, patientId);
  return recordsOf(rowsOfPatient(db, patientId)).reverse();
}

function instrumentOf(id: unknown): Instrument {
  const instrument = typeof id === 'string' ? instrumentById(id) : undefined;
  if (!instrument) throw badRequest('Unknown assessment type.');
  return instrument;
}

function memberLabel(value: unknown): string | null {
  return typeof value === 'string' && value.trim() ? value.trim().slice(0, 80) : null;
}

export interface AdministerInput {
  patientId: number;
  templateType: unknown;
  responses: unknown;
  notes?: unknown;
  memberLabel?: unknown;
  sessionId?: unknown;
  source?: 'clinician' | 'link' | 'note';
  administeredAt?: string;
}

function client(patient: PatientRecord): string {
  return String(patient.display_name ?? patient.client_id ?? 'Client');
}

/** Scores and stores a complete administration; refuses partial or out-of-range answers. */
export function administer(db: Db, therapistId: number, input: AdministerInput): Fields {
  const patient = getPatient(db, therapistId, input.patientId);
  const instrument = instrumentOf(input.templateType);
  const answers = answersFromResponses(instrument, input.responses);
  if (!answersAllowed(instrument, answers)) throw badRequest('An answer is not one of the options of its question.');
  const score = scoreAnswers(instrument, answers);
  if (!score.complete) throw badRequest('Please answer all questions.');
  const notes = typeof input.notes === 'string' ? input.notes.slice(0, 4000) : null;
  const sessionId = typeof input.sessionId === 'number' && Number.isInteger(input.sessionId) ? input.sessionId : null;
  const at = input.administeredAt ?? now();
  const clusters: Record<string, number> = {};
  instrument.questions.forEach((question, index) => {
    if (question.cluster) clusters[question.cluster] = (clusters[question.cluster] ?? 0) + (answers[index] ?? 0);
  });
  const result = db
    .prepare(
      `INSERT INTO assessments (patient_id, template_type, responses, total_score, severity_level, severity_color,
        risk_flags, clusters, member_label, notes, session_id, source, administered_at, completed_at, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      patient.id,
      instrument.id,
      JSON.stringify(answers),
      score.total,
      score.level?.label ?? null,
      score.level?.color ?? null,
      JSON.stringify(score.riskFlags),
      Object.keys(clusters).length > 0 ? JSON.stringify(clusters) : null,
      memberLabel(input.memberLabel),
      notes,
      sessionId,
      input.source ?? 'clinician',
      at,
      at,
      now(),
    );
  const id = Number(result.lastInsertRowid);
  if (score.riskFlags.length > 0) {
    raiseAlert(db, therapistId, patient.id, {
      severity: 'CRITICAL',
      alert_type: 'risk_item',
      title: `${instrument.name}: risk item endorsed`,
      description: `${client(patient)} endorsed a risk item (${instrument.name} ${String(score.total)}, ${score.level?.label ?? 'no level'}). Review and update the safety plan.`,
      created_at: at,
    });
  }
  const record = recordsOf(rowsOfPatient(db, patient.id)).find((row) => row.id === id) as Fields;
  return { ...record, show_crisis_resources: score.showCrisisResources };
}

/** Scores taken over from a document: total and date only, checked against the instrument's range. */
export function importAssessments(db: Db, therapistId: number, patientId: number, entries: unknown): Fields {
  getPatient(db, therapistId, patientId);
  if (!Array.isArray(entries) || entries.length === 0) throw badRequest('No assessments to import.');
  if (entries.length > 200) throw badRequest('At most 200 assessments can be imported at once.');
  const clean = entries.map((entry: Fields, index) => {
    const instrument = instrumentOf(entry?.template_type);
    const total = entry?.total_score;
    if (typeof total !== 'number' || !Number.isFinite(total) || total < 0 || total > maxScore(instrument)) {
      throw badRequest(`Assessment ${index + 1}: the score is outside the range of ${instrument.name}.`);
    }
    const date = typeof entry.administered_at === 'string' ? entry.administered_at : '';
    const when = isCalendarDate(date) ? `${date}T12:00:00.000Z` : date;
    if (Number.isNaN(Date.parse(when))) throw badRequest(`Assessment ${index + 1}: the date is not valid.`);
    return {
      instrument,
      total,
      when: new Date(when).toISOString(),
      notes: typeof entry.notes === 'string' ? entry.notes.slice(0, 2000) : null,
    };
  });
  const insert = db.prepare(
    `INSERT INTO assessments (patient_id, template_type, total_score, severity_level, severity_color, notes, source,
      administered_at, completed_at, created_at) VALUES (?, ?, ?, ?, ?, ?, 'import', ?, ?, ?)`,
  );
  db.transaction(() => {
    for (const entry of clean) {
      const level = severityFor(entry.instrument, entry.total);
      insert.run(
        patientId,
        entry.instrument.id,
        entry.total,
        level?.label ?? null,
        level?.color ?? null,
        entry.notes,
        entry.when,
        entry.when,
        now(),
      );
    }
  })();
  return { imported: clean.length };
}

// ---- links answered without signing in ----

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

// ---- mood check-ins ----

export const DEFAULT_CHECKIN_MESSAGE = 'How are you feeling today? A quick check-in from your clinician.';

interface CheckinRow {
  id: number;
  token_digest: string;
  patient_id: number;
  message: string;
  expires_at: string;
  completed_at: string | null;
  mood_score: number | null;
  mood_notes: string | null;
  dismissed_at: string | null;
  created_at: string;
}

export function createCheckin(db: Db, therapistId: number, body: Fields): { token: string; patient: PatientRecord } {
  const patientId = Number(body.patient_id);
  if (!Number.isInteger(patientId)) throw badRequest('Choose a client.');
  const patient = getPatient(db, therapistId, patientId);
  const message =
    typeof body.message === 'string' && body.message.trim() ? body.message.trim() : DEFAULT_CHECKIN_MESSAGE;
  if (message.length > 300) throw badRequest('The message can be at most 300 characters.');
  const token = newToken();
  db.prepare(
    'INSERT INTO assessment_checkins (token_digest, patient_id, message, expires_at, created_at) VALUES (?, ?, ?, ?, ?)',
  ).run(sha256(token), patient.id, message, new Date(Date.now() + 7 * 86_400_000).toISOString(), now());
  return { token, patient };
}

export function listCheckins(db: Db, therapistId: number, patientId: number): Fields[] {
  getPatient(db, therapistId, patientId);
  const rows = db
    .prepare('SELECT * FROM assessment_checkins WHERE patient_id = ? ORDER BY created_at DESC, id DESC')
    .all(patientId) as CheckinRow[];
  return rows.map(({ token_digest: _digest, ...row }) => row);
}

export function dismissCheckin(db: Db, therapistId: number, id: number, dismissed: boolean): Fields {
  const row = db
    .prepare(
      'SELECT c.* FROM assessment_checkins c JOIN patients p ON p.id = c.patient_id WHERE c.id = ? AND p.therapist_id = ?',
    )
    .get(id, therapistId) as CheckinRow | undefined;
  if (!row) throw notFound('Check-in not found.');
  db.prepare('UPDATE assessment_checkins SET dismissed_at = ? WHERE id = ?').run(dismissed ? now() : null, id);
  return { id, dismissed };
}

function findCheckin(db: Db, token: string): CheckinRow {
  const row = db.prepare('SELECT * FROM assessment_checkins WHERE token_digest = ?').get(sha256(token)) as
    CheckinRow | undefined;
  if (!row) throw new ApiError(404, 'This link is no longer valid. Ask your clinician for a new one.');
  return row;
}

function refuseExpired(row: CheckinRow): void {
  if (row.expires_at < now()) throw new ApiError(410, 'This link has expired. Ask your clinician for a new one.');
}

/** An answered check-in is not an error to the person who answered it: the page thanks them again. */
export function publicCheckinView(db: Db, token: string): Fields {
  const row = findCheckin(db, token);
  if (row.completed_at) return { already_completed: true };
  refuseExpired(row);
  return { message: row.message, expires_at: row.expires_at };
}

export function submitCheckin(db: Db, token: string, body: Fields): Fields {
  const score = body.mood_score;
  if (typeof score !== 'number' || !Number.isInteger(score) || score < 1 || score > 10) {
    throw badRequest('Choose a number from 1 to 10.');
  }
  const notes = typeof body.mood_notes === 'string' ? body.mood_notes.trim() : '';
  if (notes.length > 500) throw badRequest('The note can be at most 500 characters.');
  return db.transaction(() => {
    const row = findCheckin(db, token);
    if (row.completed_at) throw new ApiError(410, 'This check-in has already been answered.');
    refuseExpired(row);
    db.prepare('UPDATE assessment_checkins SET completed_at = ?, mood_score = ?, mood_notes = ? WHERE id = ?').run(
      now(),
      score,
      notes || null,
      row.id,
    );
    return { saved: true };
  })();
}

// ---- alerts ----

export interface AlertInput {
  severity: 'CRITICAL' | 'WARNING' | 'SUCCESS' | 'INFO';
  alert_type: string;
  title: string;
  description: string;
  created_at?: string;
}

export function raiseAlert(db: Db, therapistId: number, patientId: number | null, alert: AlertInput): void {
  db.prepare(
    `INSERT INTO assessment_alerts (therapist_id, patient_id, severity, alert_type, title, description, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    therapistId,
    patientId,
    alert.severity,
    alert.alert_type,
    alert.title,
    alert.description,
    alert.created_at ?? now(),
  );
}

export function listAlerts(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare(
      `SELECT a.*, p.fields AS patient_fields, p.client_id AS patient_code FROM assessment_alerts a
       LEFT JOIN patients p ON p.id = a.patient_id WHERE a.therapist_id = ? ORDER BY a.created_at DESC, a.id DESC`,
    )
    .all(therapistId) as (Fields & { patient_fields: string | null; patient_code: string | null; is_read: number })[];
  return rows.map(({ patient_fields, patient_code, therapist_id: _t, ...row }) => ({
    ...row,
    is_read: row.is_read === 1,
    client_label: parseJson<Fields>(patient_fields, {}).display_name ?? patient_code ?? null,
    client_id: patient_code,
  }));
}

export function markAlertRead(db: Db, therapistId: number, id: number): void {
  const result = db
    .prepare('UPDATE assessment_alerts SET is_read = 1 WHERE id = ? AND therapist_id = ?')
    .run(id, therapistId);
  if (result.changes === 0) throw notFound('Alert not found.');
}

export function deleteAlert(db: Db, therapistId: number, id: number): void {
  const result = db.prepare('DELETE FROM assessment_alerts WHERE id = ? AND therapist_id = ?').run(id, therapistId);
  if (result.changes === 0) throw notFound('Alert not found.');
}
