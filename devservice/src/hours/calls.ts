import { addDays, daysBetween, monthEnd } from '../shared/clinicianDay.js';
import type { Db } from '../db.js';
import { badRequest, type Fields, isCalendarDate, notFound, text } from '../http.js';
import { addEntry, listCategories } from './store.js';

export const DEFAULT_THRESHOLD = 15;

export interface Call {
  id: number;
  call_date: string;
  minutes: number;
  direction: 'outbound' | 'inbound';
  note: string;
  client_label: string;
  counts: boolean;
}

export function thresholdOf(db: Db, therapistId: number): number {
  const row = db
    .prepare('SELECT threshold_minutes AS t FROM hours_call_settings WHERE therapist_id = ?')
    .get(therapistId) as { t: number } | undefined;
  return row?.t ?? DEFAULT_THRESHOLD;
}

export function setThreshold(db: Db, therapistId: number, minutes: unknown): void {
  const value = Number(minutes);
  if (!Number.isInteger(value) || value < 1 || value > 240) throw badRequest('The minimum is 1 to 240 minutes.');
  db.prepare(
    'INSERT INTO hours_call_settings (therapist_id, threshold_minutes) VALUES (?, ?) ON CONFLICT (therapist_id) DO UPDATE SET threshold_minutes = excluded.threshold_minutes',
  ).run(therapistId, value);
  syncCallEntries(db, therapistId);
}

export function readCall(fields: Fields) {
  const call_date = text(fields, 'call_date', { max: 10 });
  if (!isCalendarDate(call_date)) throw badRequest('The date must be a day (YYYY-MM-DD).');
  const minutes = Math.round(Number(fields.minutes));
  if (!Number.isFinite(minutes) || minutes < 1) throw badRequest('Enter how many minutes the call lasted.');
  if (minutes > 480) throw badRequest('A call lasts at most 480 minutes.');
  const direction = fields.direction === 'inbound' ? 'inbound' : 'outbound';
  return {
    call_date,
    minutes,
    direction,
    note: text(fields, 'note', { max: 2000 }),
    client_label: text(fields, 'client_label', { max: 120 }),
  } as const;
}

/**
 * A call at or above the threshold counts as direct hours: it is mirrored by an entry the log
 * totals like any other (source reference "call-" + id), kept in step on every change.
 */
export function syncCallEntries(db: Db, therapistId: number): void {
  const threshold = thresholdOf(db, therapistId);
  const direct = listCategories(db, therapistId).find((category) => category.bucket === 'direct');
  const calls = db
    .prepare('SELECT id, call_date, minutes FROM hours_calls WHERE therapist_id = ?')
    .all(therapistId) as Pick<Call, 'id' | 'call_date' | 'minutes'>[];
  db.prepare("DELETE FROM hours_entries WHERE therapist_id = ? AND source_ref LIKE 'call-%'").run(therapistId);
  if (!direct) return;
  for (const call of calls) {
    if (call.minutes < threshold) continue;
    addEntry(db, therapistId, {
      entry_date: call.call_date,
      category_id: direct.id,
      hours: Math.round((call.minutes / 60) * 100) / 100,
      title: 'Client call',
      note: '',
      provider: '',
      start_time: null,
      end_time: null,
      source: null,
      source_ref: `call-${call.id}`,
      site_id: null,
    });
  }
}

export function addCall(db: Db, therapistId: number, fields: Fields): number {
  const call = readCall(fields);
  const result = db
    .prepare(
      'INSERT INTO hours_calls (therapist_id, call_date, minutes, direction, note, client_label, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
    )
    .run(
      therapistId,
      call.call_date,
      call.minutes,
      call.direction,
      call.note,
      call.client_label,
      new Date().toISOString(),
    );
  syncCallEntries(db, therapistId);
  return Number(result.lastInsertRowid);
}

export function updateCall(db: Db, therapistId: number, id: number, fields: Fields): void {
  const call = readCall(fields);
  const result = db
    .prepare(
      'UPDATE hours_calls SET call_date = ?, minutes = ?, direction = ?, note = ?, client_label = ? WHERE id = ? AND therapist_id = ?',
    )
    .run(call.call_date, call.minutes, call.direction, call.note, call.client_label, id, therapistId);
  if (result.changes === 0) throw notFound('That call is not in your log.');
  syncCallEntries(db, therapistId);
}

export function deleteCall(db: Db, therapistId: number, id: number): void {
  const result = db.prepare('DELETE FROM hours_calls WHERE id = ? AND therapist_id = ?').run(id, therapistId);
  if (result.changes === 0) throw notFound('That call is not in your log.');
  syncCallEntries(db, therapistId);
}

export function callsOf(db: Db, therapistId: number) {
  const threshold = thresholdOf(db, therapistId);
  const rows = db
    .prepare(
      'SELECT id, call_date, minutes, direction, note, client_label FROM hours_calls WHERE therapist_id = ? ORDER BY call_date DESC, id DESC',
    )
    .all(therapistId) as Omit<Call, 'counts'>[];
  const calls = rows.map((row) => ({ ...row, counts: row.minutes >= threshold }));
  const counted = calls.filter((call) => call.counts);
  const uncounted = calls.filter((call) => !call.counts);
  return {
    threshold,
    calls,
    counted_hours: Math.round((counted.reduce((sum, call) => sum + call.minutes, 0) / 60) * 100) / 100,
    counted_count: counted.length,
    uncounted_minutes: uncounted.reduce((sum, call) => sum + call.minutes, 0),
    uncounted_count: uncounted.length,
  };
}

/** Submission schedules with their next due date, days left and urgency against today. */
export function submissionsOf(db: Db, therapistId: number, today: string) {
  const rows = db
    .prepare(
      'SELECT id, label, cadence_type, interval_days, reminder_lead_days, next_due, last_submitted_at FROM hours_submissions WHERE therapist_id = ? ORDER BY next_due',
    )
    .all(therapistId) as {
    id: number;
    label: string;
    cadence_type: string;
    interval_days: number;
    reminder_lead_days: number;
    next_due: string;
    last_submitted_at: string | null;
  }[];
  return rows.map((row) => {
    const days = daysBetween(today, row.next_due);
    return {
      ...row,
      cadence_label: row.cadence_type === 'monthly_end' ? 'Monthly (end of month)' : `Every ${row.interval_days} days`,
      days_until_due: days,
      urgency: days < 0 ? 'overdue' : days <= row.reminder_lead_days ? 'soon' : 'ok',
    };
  });
}

export function nextDue(cadence: string, intervalDays: number, from: string): string {
  return cadence === 'monthly_end' ? monthEnd(addDays(from, 1)) : addDays(from, intervalDays);
}

export function addSubmission(db: Db, therapistId: number, fields: Fields, today: string): number {
  const label = text(fields, 'label', { max: 120 });
  if (label === '') throw badRequest('Name the place you submit to.');
  const cadence =
    fields.cadence_type === 'monthly_end' ? 'monthly_end' : fields.cadence_type === 'interval' ? 'interval' : null;
  if (!cadence) throw badRequest('Choose monthly or every few days.');
  const interval = cadence === 'monthly_end' ? 30 : Number(fields.interval_days ?? 35);
  if (!Number.isInteger(interval) || interval < 1 || interval > 366) throw badRequest('The interval is 1 to 366 days.');
  const lead = Number(fields.reminder_lead_days ?? 3);
  const result = db
    .prepare(
      'INSERT INTO hours_submissions (therapist_id, label, cadence_type, interval_days, reminder_lead_days, next_due) VALUES (?, ?, ?, ?, ?, ?)',
    )
    .run(
      therapistId,
      label,
      cadence,
      interval,
      Number.isInteger(lead) && lead >= 0 ? lead : 3,
      nextDue(cadence, interval, cadence === 'monthly_end' ? addDays(today, -1) : today),
    );
  return Number(result.lastInsertRowid);
}

export function markSubmitted(db: Db, therapistId: number, id: number, today: string): void {
  const row = db
    .prepare('SELECT cadence_type, interval_days FROM hours_submissions WHERE id = ? AND therapist_id = ?')
    .get(id, therapistId) as { cadence_type: string; interval_days: number } | undefined;
  if (!row) throw notFound('That submission schedule is not in your log.');
  db.prepare('UPDATE hours_submissions SET next_due = ?, last_submitted_at = ? WHERE id = ?').run(
    nextDue(row.cadence_type, row.interval_days, today),
    new Date().toISOString(),
    id,
  );
}
