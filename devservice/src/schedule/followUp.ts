import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import { getPatient } from '../patients/store.js';
import { createProposal, currentFor, getProposal, registerKind } from '../proposals/store.js';
import { scheduleProfile } from './settings.js';

const WINDOW_HOURS = 504;
const LIMIT = 25;

interface NoShowRow {
  id: number;
  patient_id: number;
  scheduled_start: string | null;
}

/**
 * No-shows nobody has reached out to: by status or confirmed outcome, not re-engaged, started in
 * the last 21 days (a start that cannot be read still counts), newest first, at most 25.
 */
export function noShowCandidates(db: Db, therapistId: number, now = DateTime.utc()): NoShowRow[] {
  const rows = db
    .prepare(
      `SELECT id, patient_id, scheduled_start FROM appointments
       WHERE therapist_id = ? AND patient_id IS NOT NULL AND reengaged_at IS NULL
         AND (status = 'no_show' OR session_outcome = 'no_show')`,
    )
    .all(therapistId) as NoShowRow[];
  const earliest = now.minus({ hours: WINDOW_HOURS });
  const startOf = (r: NoShowRow) => {
    const start = r.scheduled_start ? DateTime.fromISO(r.scheduled_start, { zone: 'utc' }) : null;
    return start?.isValid ? start : null;
  };
  return rows
    .filter((r) => {
      const start = startOf(r);
      return !start || (start >= earliest && start <= now);
    })
    .sort((a, b) => (startOf(b)?.toMillis() ?? Infinity) - (startOf(a)?.toMillis() ?? Infinity))
    .slice(0, LIMIT);
}

/**
 * Drafts one warm message per client (their latest missed session) as a proposal for review.
 * Pressing again while the same drafts still wait returns those instead of a second copy.
 */
export function draftNoShowFollowUp(db: Db, therapistId: number, portalOrigin: string, now = DateTime.utc()): Fields {
  const candidates = noShowCandidates(db, therapistId, now);
  if (candidates.length === 0) return { message: 'No recent no-shows need re-engagement right now.' };
  const key = JSON.stringify(candidates.map((c) => c.id).sort((a, b) => a - b));
  const waiting = currentFor(db, therapistId, 'no_show_followup', key, ['proposed']);
  if (waiting) return { proposal: getProposal(db, therapistId, waiting) };

  const clinician = db.prepare('SELECT first_name FROM therapists WHERE id = ?').pluck().get(therapistId) as string;
  const zone = scheduleProfile(db, therapistId).time_zone;
  const seen = new Set<number>();
  const drafts: Fields[] = [];
  const names: string[] = [];
  for (const c of candidates) {
    if (seen.has(c.patient_id)) continue;
    seen.add(c.patient_id);
    const patient = getPatient(db, therapistId, c.patient_id);
    const first = (typeof patient.first_name === 'string' && patient.first_name.trim()) || 'there';
    names.push(displayName(patient));
    const start = c.scheduled_start ? DateTime.fromISO(c.scheduled_start, { zone: 'utc' }).setZone(zone) : null;
    const when = start?.isValid ? ` on ${start.toFormat('EEEE, LLLL d')}` : '';
    drafts.push({
      appointment_id: c.id,
      patient_id: c.patient_id,
      client_name: displayName(patient),
      message:
        `Hi ${first}, we missed you at your session${when}. I hope everything is okay. ` +
        `Whenever you're ready, you can pick a new time here: ${portalOrigin}/client/appointments. ` +
        `Take care, ${clinician}`,
    });
  }
  const id = createProposal(db, therapistId, {
    kind: 'no_show_followup',
    title: `Re-engage ${drafts.length} recent no-show${drafts.length === 1 ? '' : 's'}`,
    summary: drafts.map((d) => `**${String(d.client_name)}**\n\n${String(d.message)}`).join('\n\n'),
    recommendation: `Send a warm check-in with a reschedule link to ${names.join(', ')}.`,
    actions: drafts.map((d) => ({ type: 'send_message', label: `Text ${String(d.client_name)} a reschedule link` })),
    payload: { drafts },
    subjectKey: key,
    createdAt: now.toISO() ?? undefined,
    origin: 'Nuvo drafted re-engagement messages from recent no-shows.',
  });
  return { proposal: getProposal(db, therapistId, id) };
}

function displayName(patient: Fields): string {
  const name =
    (typeof patient.display_name === 'string' && patient.display_name.trim()) ||
    [patient.first_name, patient.last_name].filter((part) => typeof part === 'string' && part.trim()).join(' ');
  return name || 'Client';
}

/**
 * Approving queues the messages and marks those no-shows as followed up. This service has no
 * text-message connection, so the result says plainly that nothing was delivered.
 */
registerKind('no_show_followup', {
  execute(db, therapistId, proposal) {
    const drafts = Array.isArray(proposal.data.drafts) ? (proposal.data.drafts as Fields[]) : [];
    const ids = JSON.parse(proposal.subject_key ?? '[]') as unknown;
    const at = new Date().toISOString();
    const mark = db.prepare(
      'UPDATE appointments SET reengaged_at = COALESCE(reengaged_at, ?) WHERE id = ? AND therapist_id = ?',
    );
    if (Array.isArray(ids)) for (const id of ids) if (typeof id === 'number') mark.run(at, id, therapistId);
    const n = drafts.length;
    return [
      `Queued ${n} re-engagement message${n === 1 ? '' : 's'}.`,
      '',
      'No text-message service is connected, so nothing has been delivered to a client yet. ' +
        'These no-shows are marked as followed up and will not be drafted again.',
    ].join('\n');
  },
});
