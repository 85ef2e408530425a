import type { DateTime } from 'luxon';
import type { Db } from '../db.js';
import { badRequest, type Fields, notFound } from '../http.js';
import { addDays, clinicianToday, daysBetween, isCalendarDay, now } from '../shared/clinicianDay.js';

export const CATEGORIES = [
  'license_renewal',
  'ce_hours',
  'malpractice',
  'caqh_attest',
  'sra_annual',
  'npp_review',
  'records_retention',
  'custom',
] as const;

interface ItemRow {
  id: number;
  category: string;
  label: string;
  due_date: string | null;
  cadence_days: number | null;
  lead_time_days: number;
  notes: string;
  status: string;
  last_completed_on: string | null;
}

export type Group = 'overdue' | 'due_soon' | 'needs_date' | 'upcoming';

/**
 * Which list an item belongs in on the clinician's own calendar day: a licence that expires
 * "today" in Los Angeles is not overdue just because it is already tomorrow in UTC.
 */
export function groupOf(
  dueDate: string | null,
  leadTimeDays: number,
  today: string,
): { group: Group; days: number | null } {
  if (!dueDate) return { group: 'needs_date', days: null };
  const days = daysBetween(today, dueDate);
  if (days < 0) return { group: 'overdue', days };
  if (days <= leadTimeDays) return { group: 'due_soon', days };
  return { group: 'upcoming', days };
}

function fieldsOf(body: Fields, partial: boolean): Partial<Omit<ItemRow, 'id' | 'status' | 'last_completed_on'>> {
  const out: Partial<Omit<ItemRow, 'id' | 'status' | 'last_completed_on'>> = {};
  if (!partial || body.label !== undefined) {
    const label = typeof body.label === 'string' ? body.label.trim() : '';
    if (!label) throw badRequest('Give the item a label.');
    if (label.length > 200) throw badRequest('The label is too long.');
    out.label = label;
  }
  if (!partial || body.category !== undefined) {
    const category = body.category ?? 'custom';
    if (!(CATEGORIES as readonly unknown[]).includes(category)) throw badRequest('Choose a category.');
    out.category = category as string;
  }
  if (body.due_date !== undefined) {
    if (body.due_date !== null && body.due_date !== '' && !isCalendarDay(body.due_date)) {
      throw badRequest('The due date must be a date.');
    }
    out.due_date = (body.due_date as string | null) || null;
  }
  const whole = (key: 'cadence_days' | 'lead_time_days', min: number) => {
    const value = body[key];
    if (value === undefined) return;
    if (value === null || value === '') {
      if (key === 'cadence_days') out.cadence_days = null;
      return;
    }
    const n = Number(value);
    if (!Number.isInteger(n) || n < min || n > 3650) throw badRequest(`"${key}" must be a whole number of days.`);
    out[key] = n;
  };
  whole('cadence_days', 1);
  whole('lead_time_days', 0);
  if (body.notes !== undefined) out.notes = typeof body.notes === 'string' ? body.notes.slice(0, 4000) : '';
  return out;
}

/** The calendar grouped as the page shows it, with each item's days until due on the clinician's day. */
export function complianceCalendar(db: Db, therapistId: number, at: DateTime | Date = now()): Fields {
  const today = clinicianToday(db, therapistId, at);
  const rows = db
    .prepare(
      "SELECT * FROM compliance_items WHERE therapist_id = ? AND status = 'active' ORDER BY due_date IS NULL, due_date, id",
    )
    .all(therapistId) as ItemRow[];
  const groups: Record<Group, Fields[]> = { overdue: [], due_soon: [], needs_date: [], upcoming: [] };
  for (const row of rows) {
    const { group, days } = groupOf(row.due_date, row.lead_time_days, today);
    groups[group].push({ ...row, days_until_due: days });
  }
  const counts = Object.fromEntries(Object.entries(groups).map(([key, list]) => [key, list.length]));
  return { today, groups, counts };
}

export function addItem(db: Db, therapistId: number, body: Fields): void {
  const f = fieldsOf(body, false);
  db.prepare(
    `INSERT INTO compliance_items (therapist_id, category, label, due_date, cadence_days, lead_time_days, notes, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    therapistId,
    f.category,
    f.label,
    f.due_date ?? null,
    f.cadence_days ?? null,
    f.lead_time_days ?? 30,
    f.notes ?? '',
    new Date().toISOString(),
  );
}

function owned(db: Db, therapistId: number, id: number): ItemRow {
  const row = db.prepare('SELECT * FROM compliance_items WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    ItemRow | undefined;
  if (!row) throw notFound('This compliance item is not available.');
  return row;
}

export function updateItem(db: Db, therapistId: number, id: number, body: Fields): void {
  owned(db, therapistId, id);
  const f = fieldsOf(body, true);
  const keys = Object.keys(f) as (keyof typeof f)[];
  if (keys.length === 0) return;
  db.prepare(`UPDATE compliance_items SET ${keys.map((k) => `${k} = ?`).join(', ')} WHERE id = ?`).run(
    ...keys.map((k) => f[k] ?? null),
    id,
  );
}

export function deleteItem(db: Db, therapistId: number, id: number): void {
  owned(db, therapistId, id);
  db.prepare('DELETE FROM compliance_items WHERE id = ?').run(id);
}

/**
 * Records the completion on the clinician's day. A repeating item moves its due date on by its
 * cadence from the date it was due (a late renewal does not shift the schedule); a one-off closes.
 */
export function completeItem(db: Db, therapistId: number, id: number, at: DateTime | Date = now()): void {
  const row = owned(db, therapistId, id);
  const today = clinicianToday(db, therapistId, at);
  if (row.cadence_days) {
    let next = addDays(row.due_date ?? today, row.cadence_days);
    while (next <= today) next = addDays(next, row.cadence_days);
    db.prepare('UPDATE compliance_items SET due_date = ?, last_completed_on = ? WHERE id = ?').run(next, today, id);
  } else {
    db.prepare("UPDATE compliance_items SET status = 'completed', last_completed_on = ? WHERE id = ?").run(today, id);
  }
}
