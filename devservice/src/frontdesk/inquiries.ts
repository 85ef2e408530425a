import type { Db } from '../db.js';
import { ApiError, conflict, type Fields, notFound } from '../http.js';
import { createPatient } from '../patients/store.js';
import { closeIntakeOfInquiry, queueIntake } from '../practice/intakeQueue.js';
import { frontDeskScope } from '../practice/store.js';

export type InquiryStatus = 'new' | 'contacted' | 'accepted' | 'archived' | 'declined';
export const STATUSES: readonly InquiryStatus[] = ['new', 'contacted', 'accepted', 'archived', 'declined'];

/**
 * Where each status may go. "new" is taken over (contacted) or answered directly; accepted,
 * declined and archived are ends: a chart exists, or the request was closed.
 */
export const TRANSITIONS: Record<InquiryStatus, readonly InquiryStatus[]> = {
  new: ['contacted', 'accepted', 'archived', 'declined'],
  contacted: ['accepted', 'archived', 'declined'],
  accepted: [],
  archived: [],
  declined: [],
};

const ENDED: Record<string, string> = {
  accepted: 'This inquiry was already accepted to a chart.',
  archived: 'This inquiry was archived.',
  declined: 'This inquiry was declined.',
};

/** Words that mean someone may not be safe now, and words a person should read before replying. */
const CRISIS =
  /\b(kill myself|suicid\w*|end my life|want to die|not safe right now|currently unsafe|immediate help|overdos\w*)\b/i;
const SENSITIVE = /\b(self[- ]harm|cutting|hopeless|abuse\w*|violence|hurt (myself|someone)|unsafe)\b/i;

const EMAIL = /[^\s@·,;]+@[^\s@·,;]+\.[^\s@·,;]+/;
const PHONE = /\+?[\d(][\d\s().-]{6,}\d/;

/** A request's contact line split into its e-mail and phone ("a@b.test · (510) 555-0100"). */
export function splitContact(contact: string): { email: string; phone: string } {
  return { email: EMAIL.exec(contact)?.[0] ?? '', phone: PHONE.exec(contact)?.[0]?.trim() ?? '' };
}

/** A new inquiry in a clinician's front-desk queue, as a care request, a call or a logged call leaves it. */
export function addInquiry(
  db: Db,
  inquiry: {
    therapistId: number;
    name: string;
    contact: string;
    message: string;
    source?: string;
    channel?: 'web' | 'phone' | 'logged_call';
    state?: string | null;
    callId?: number | null;
    at?: string;
  },
): number {
  const at = inquiry.at ?? new Date().toISOString();
  const { email, phone } = splitContact(inquiry.contact);
  const state = inquiry.state && /^[A-Z]{2}$/.test(inquiry.state.toUpperCase()) ? inquiry.state.toUpperCase() : null;
  const id = Number(
    db
      .prepare(
        `INSERT INTO front_desk_inquiries (therapist_id, name, contact, email, phone, message, source, channel, status,
           prospect_state, crisis_flag, risk_flag, call_id, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'new', ?, ?, ?, ?, ?)`,
      )
      .run(
        inquiry.therapistId,
        inquiry.name,
        inquiry.contact,
        email,
        phone,
        inquiry.message,
        inquiry.source ?? 'booking_page',
        inquiry.channel ?? 'web',
        state,
        CRISIS.test(inquiry.message) ? 1 : 0,
        SENSITIVE.test(inquiry.message) ? 1 : 0,
        inquiry.callId ?? null,
        at,
      ).lastInsertRowid,
  );
  const concern = inquiry.message.split('\n')[0]?.slice(0, 300) ?? '';
  queueIntake(db, inquiry.therapistId, {
    inquiryId: id,
    name: inquiry.name,
    contact: inquiry.contact,
    concern,
    state,
    at,
  });
  return id;
}

export interface InquiryRow {
  id: number;
  therapist_id: number;
  name: string;
  contact: string;
  email: string;
  phone: string;
  message: string;
  source: string;
  channel: string;
  status: InquiryStatus;
  prospect_state: string | null;
  ai_summary: string | null;
  crisis_flag: number;
  risk_flag: number;
  call_id: number | null;
  patient_id: number | null;
  created_at: string;
  updated_at: string | null;
  clinician_name: string;
}

const SELECT = `SELECT i.*, t.first_name || ' ' || t.last_name AS clinician_name
  FROM front_desk_inquiries i JOIN therapists t ON t.id = i.therapist_id`;

/** An inquiry as the front desk reads it. Fit and benefits are not screened here, so they say so. */
export function toInquiry(db: Db, row: InquiryRow): Fields {
  const call = row.call_id
    ? (db.prepare('SELECT id, duration_seconds, transcript_json FROM phone_calls WHERE id = ?').get(row.call_id) as
        { id: number; duration_seconds: number; transcript_json: string } | undefined)
    : undefined;
  return {
    id: row.id,
    therapist_id: row.therapist_id,
    clinician_name: row.clinician_name,
    name: row.name,
    email: row.email || null,
    phone: row.phone || null,
    contact: row.contact,
    status: row.status,
    channel: row.channel === 'phone' ? 'phone' : row.channel,
    source: row.source,
    phone_call: call ? { id: call.id, duration_seconds: call.duration_seconds } : null,
    phone_transcript: call ? (JSON.parse(call.transcript_json) as unknown) : null,
    reason_for_care: row.message || null,
    message: row.message || null,
    preferred_times: null,
    prospect_state: row.prospect_state,
    structured: null,
    returning_caller: null,
    fit_score: null,
    fit_assessment: null,
    eligibility_status: 'not_checked',
    therapist_payer_status: 'unknown',
    crisis_flag: row.crisis_flag === 1,
    risk_flag: row.risk_flag === 1,
    ai_summary: row.ai_summary,
    patient_id: row.patient_id,
    created_at: row.created_at,
    updated_at: row.updated_at,
  };
}

/** The queue this account sees; "all" includes every status. */
export function listInquiries(db: Db, therapistId: number, status: string): Fields[] {
  const scope = frontDeskScope(db, therapistId);
  const rows = db
    .prepare(
      `${SELECT} WHERE i.therapist_id IN (${scope.map(() => '?').join(', ')}) AND (? = 'all' OR i.status = ?)
       ORDER BY i.created_at DESC, i.id DESC`,
    )
    .all(...scope, status, status) as InquiryRow[];
  return rows.map((row) => toInquiry(db, row));
}

/** One inquiry this account may work; anyone else's reads as not found. */
export function inquiryFor(db: Db, therapistId: number, id: number): InquiryRow {
  const scope = frontDeskScope(db, therapistId);
  const row = db.prepare(`${SELECT} WHERE i.id = ?`).get(id) as InquiryRow | undefined;
  if (!row || !scope.includes(row.therapist_id)) throw notFound('This inquiry is not available.');
  return row;
}

/** Moves an inquiry along its lifecycle; a step its status does not allow is refused with why. */
export function moveInquiry(db: Db, row: InquiryRow, next: InquiryStatus, patientId: number | null = null): void {
  if (row.status === next && next === 'contacted') return;
  if (!TRANSITIONS[row.status].includes(next)) {
    throw conflict('INQUIRY_CLOSED', ENDED[row.status] ?? 'This inquiry cannot move that way.');
  }
  const changed = db
    .prepare(
      'UPDATE front_desk_inquiries SET status = ?, patient_id = COALESCE(?, patient_id), updated_at = ? WHERE id = ? AND status = ?',
    )
    .run(next, patientId, new Date().toISOString(), row.id, row.status).changes;
  // Someone else moved it between the read and the write.
  if (changed === 0)
    throw new ApiError(409, 'This inquiry changed while you were working on it. Reload and try again.');
  if (next !== 'contacted') closeIntakeOfInquiry(db, row.id);
}

/** First and last name as a person typed them; one word is a first name. */
export function nameParts(name: string): { first_name: string; last_name: string } {
  const words = name
    .replace(/\(.*?\)/g, '')
    .trim()
    .split(/\s+/)
    .filter(Boolean);
  if (words.length <= 1) return { first_name: words[0] ?? name.trim(), last_name: '' };
  return { first_name: words.slice(0, -1).join(' '), last_name: words.at(-1) as string };
}

/** The chart an accepted inquiry becomes, in the workspace of `therapistId`. */
export function chartFromInquiry(db: Db, therapistId: number, row: { name: string; email: string; phone: string }) {
  const parts = nameParts(row.name);
  return createPatient(db, therapistId, {
    ...parts,
    display_name: row.name.trim(),
    ...(row.email ? { email: row.email } : {}),
    ...(row.phone ? { phone: row.phone } : {}),
  });
}

/** Accepting creates the chart in the inquiry's own clinician's workspace. */
export function acceptInquiry(db: Db, therapistId: number, id: number): Fields {
  return db.transaction(() => {
    const row = inquiryFor(db, therapistId, id);
    if (!TRANSITIONS[row.status].includes('accepted')) {
      throw conflict('INQUIRY_CLOSED', ENDED[row.status] ?? 'This inquiry cannot be accepted.');
    }
    const patient = chartFromInquiry(db, row.therapist_id, row);
    moveInquiry(db, row, 'accepted', patient.id as number);
    return patient as unknown as Fields;
  })();
}
