import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { spansOverlap, toInstant, validZone, weeklyStarts } from './time.js';

/** The nearest day the zone's clock changes, within about seven months either way. */
export function nearestClockChange(zone: string, today: DateTime): DateTime | null {
  const noon = today.setZone(zone).startOf('day').set({ hour: 12 }).toMillis();
  const offsetAt = (days: number) => DateTime.fromMillis(noon + days * 86_400_000, { zone }).offset;
  let ahead = offsetAt(0);
  let behind = ahead;
  for (let distance = 1; distance <= 215; distance += 1) {
    const next = offsetAt(distance);
    if (next !== ahead) return DateTime.fromMillis(noon + distance * 86_400_000, { zone }).startOf('day');
    const previous = offsetAt(-distance);
    if (previous !== behind) return DateTime.fromMillis(noon - (distance - 1) * 86_400_000, { zone }).startOf('day');
    ahead = next;
    behind = previous;
  }
  return null;
}

const SLOTS: [weekday: number, hour: number, minute: number, type: string, video: boolean][] = [
  [1, 9, 0, 'individual', false],
  [1, 10, 0, 'individual', true],
  [2, 13, 0, 'couple', false],
  [2, 15, 30, 'individual', true],
  [3, 9, 0, 'family', false],
  [3, 11, 0, 'individual', false],
  [4, 10, 0, 'individual', true],
  [4, 16, 0, 'individual', false],
  [5, 9, 30, 'individual', true],
];

/**
 * A calendar for each demo clinician: weekly series that run across the nearest clock change,
 * past sessions attended, missed and cancelled, a few singles today and this week, a calendar
 * block, a portal request, one double-booking to clean up, a waitlist and state authorizations.
 */
export function seedSchedule(db: Db, therapistId: number, now: DateTime = DateTime.utc()): void {
  const therapist = db
    .prepare('SELECT preferred_timezone, credential_type FROM therapists WHERE id = ?')
    .get(therapistId) as { preferred_timezone: string | null; credential_type: string };
  const zone = validZone(therapist.preferred_timezone, 'America/Los_Angeles');
  const preLicensed = therapist.credential_type !== 'licensed';
  const patients = db
    .prepare(
      `SELECT id, fields FROM patients WHERE therapist_id = ? AND status = 'active' AND is_sample = 0 ORDER BY id`,
    )
    .all(therapistId) as { id: number; fields: string }[];
  if (patients.length === 0) return;
  const today = now.setZone(zone).startOf('day');
  const change = nearestClockChange(zone, today);
  const from = DateTime.min(today.minus({ weeks: 4 }), change ? change.minus({ weeks: 2 }) : today);
  const until = DateTime.max(today.plus({ weeks: 8 }), change ? change.plus({ weeks: 2 }) : today);
  const stamp = now.toISO()!;
  const insert = db.prepare(
    `INSERT INTO appointments (therapist_id, patient_id, appointment_type, calendar_title, scheduled_start, duration_minutes, location,
       notes, status, attendance_status, checked_in_at, session_outcome, meet_url, recurrence_rule, recurrence_parent_id,
       created_at, updated_at)
     VALUES (@therapist, @patient, @type, @title, @start, @duration, @location, @notes, @status, @attendance, @checked_in,
       @outcome, @meet, @rule, @parent, @stamp, @stamp)`,
  );
  const add = (values: Partial<Record<string, unknown>>) =>
    Number(
      insert.run({
        therapist: therapistId,
        patient: null,
        type: 'individual',
        title: null,
        duration: 50,
        location: 'Office',
        notes: null,
        status: 'scheduled',
        attendance: null,
        checked_in: null,
        outcome: null,
        meet: null,
        rule: null,
        parent: null,
        stamp,
        ...values,
      }).lastInsertRowid,
    );
  const meetLink = (n: number) =>
    `https://meet.nuvo.test/${(therapistId * 7919 + n * 104729).toString(36).padStart(10, 'x').slice(0, 3)}-${(n * 31337 + therapistId).toString(36).padStart(4, 'q').slice(0, 4)}-${(n + 11).toString(36).padStart(3, 'z')}`;

  let serial = 0;
  const seriesPatients = patients.slice(0, Math.min(SLOTS.length, Math.max(3, patients.length - 3)));
  for (const [index, patient] of seriesPatients.entries()) {
    const [weekday, hour, minute, type, video] = SLOTS[index]!;
    let first = from.set({ hour, minute });
    while (first.weekday % 7 !== weekday) first = first.plus({ days: 1 });
    const starts = weeklyStarts(toInstant(first), zone, until.toISODate());
    let parent: number | null = null;
    for (const [n, start] of starts.entries()) {
      serial += 1;
      const end = DateTime.fromISO(start).plus({ minutes: 50 });
      const past = end < now;
      let status = 'scheduled';
      let attendance: string | null = null;
      let outcome: string | null = null;
      if (past) {
        const recent = now.diff(end, 'days').days < 8;
        if ((index + n) % 11 === 4) [status, attendance, outcome] = ['no_show', 'no_show', 'no_show'];
        else if ((index + n) % 13 === 6) status = 'cancelled';
        else if (preLicensed && recent) status = 'scheduled';
        else [status, attendance, outcome] = ['completed', 'checked_in', 'happened'];
      } else if ((index * 3 + n) % 17 === 9) status = 'cancelled';
      const id = add({
        patient: patient.id,
        type,
        start,
        location: video ? 'Telehealth' : type === 'couple' || type === 'family' ? 'Office, room 2' : 'Office',
        status,
        attendance,
        checked_in: attendance === 'checked_in' ? start : null,
        outcome,
        meet: video ? meetLink(serial) : null,
        rule: n === 0 ? 'WEEKLY' : null,
        parent: n === 0 ? null : parent,
      });
      if (n === 0) parent = id;
    }
  }

  // Singles and blocks go to the first free hour from the one asked, so the only overlap is the one meant.
  const taken = db.prepare(
    `SELECT scheduled_start, duration_minutes FROM appointments WHERE therapist_id = ? AND status IN ('scheduled', 'requested')`,
  );
  const free = (start: string, duration: number): string => {
    let candidate = DateTime.fromISO(start, { zone: 'utc' });
    const rows = taken.all(therapistId) as { scheduled_start: string; duration_minutes: number }[];
    for (let tries = 0; tries < 12; tries += 1) {
      const slot = { scheduled_start: toInstant(candidate), duration_minutes: duration };
      if (!rows.some((r) => spansOverlap(slot, r))) return slot.scheduled_start;
      candidate = candidate.plus({ hours: 1 });
    }
    return start;
  };
  const addFree = (values: Partial<Record<string, unknown>>) =>
    add({ ...values, start: free(String(values.start), Number(values.duration ?? 50)) });

  // Singles today and this week, from clients without a standing slot.
  const others = patients.slice(seriesPatients.length);
  const at = (day: DateTime, hour: number, minute = 0) => toInstant(day.set({ hour, minute }));
  const single = others[0] ?? patients[0]!;
  const second = others[1] ?? patients[1] ?? patients[0]!;
  addFree({
    patient: single.id,
    type: 'intake',
    start: at(today, 11),
    duration: 60,
    notes: 'New referral from primary care; complete intake paperwork.',
  });
  addFree({
    patient: second.id,
    type: 'phone',
    start: at(today, 14, 30),
    duration: 30,
    location: 'Phone',
    notes: 'Check-in call about the medication change.',
  });
  addFree({
    patient: second.id,
    type: 'individual',
    start: at(today.plus({ days: 2 }), 17),
    location: 'Telehealth',
    meet: meetLink(900),
  });
  addFree({
    title: 'Lunch',
    type: 'calendar_block',
    start: at(today.plus({ days: 1 }), 12),
    duration: 45,
    location: null,
    notes: 'Created from schedule command: lunch tomorrow at 12pm',
  });
  addFree({ title: 'Dentist', type: 'calendar_block', start: at(today.plus({ days: 4 }), 15), location: null });
  addFree({
    title: 'Peer consultation group',
    type: 'calendar_block',
    start: at(today.plus({ days: 3 }), 12, 30),
    duration: 60,
    location: 'Zoom room',
  });
  // A portal request waiting for a decision.
  addFree({
    patient: (others[2] ?? patients[2] ?? patients[0]!).id,
    start: at(today.plus({ days: 3 }), 16),
    status: 'requested',
    location: 'Telehealth',
  });
  // A double-booking left over from before overlaps were blocked: the next Monday series slot.
  const monday = DateTime.fromISO(toInstant(today))
    .setZone(zone)
    .plus({ days: (1 - (today.weekday % 7) + 7) % 7 || 7 });
  add({
    patient: (others[3] ?? patients[3] ?? patients[0]!).id,
    start: at(monday, 9, 20),
    notes: 'Booked by phone; check with the front desk.',
  });

  const waitlist = db.prepare(
    `INSERT INTO waitlist (therapist_id, patient_id, from_phone, status, requested_duration_minutes, preferred_window_json, notes, created_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  waitlist.run(
    therapistId,
    (others[4] ?? patients[0]!).id,
    null,
    'open',
    50,
    JSON.stringify({ days: [1, 3], after: '16:00' }),
    'Can only do after school pick-up.',
    now.minus({ days: 9 }).toISO(),
  );
  waitlist.run(
    therapistId,
    null,
    '(503) 555-0142',
    'open',
    50,
    null,
    'Caller asked about couples work; left a voicemail.',
    now.minus({ days: 2 }).toISO(),
  );
  waitlist.run(
    therapistId,
    (others[5] ?? patients[1] ?? patients[0]!).id,
    null,
    'open',
    90,
    JSON.stringify({ days: [5], before: '12:00' }),
    null,
    now.minus({ days: 20 }).toISO(),
  );
  waitlist.run(
    therapistId,
    (others[6] ?? patients[0]!).id,
    null,
    'filled',
    50,
    null,
    'Booked into the Thursday 4pm opening.',
    now.minus({ days: 30 }).toISO(),
  );

  const auth = db.prepare(
    'INSERT INTO jurisdiction_authorizations (therapist_id, state, fields, verified_on, created_at) VALUES (?, ?, ?, ?, ?)',
  );
  auth.run(
    therapistId,
    'CA',
    JSON.stringify({
      kind: preLicensed ? 'associate_registration' : 'full_license',
      license_number: preLicensed ? 'AMFT 200002' : 'LMFT 100001',
      status: 'active',
      expires_at: today.plus({ days: 410 }).toISODate(),
      office_allowed: true,
      liability_covered: true,
    }),
    today.minus({ days: 40 }).toISODate(),
    stamp,
  );
  if (!preLicensed) {
    auth.run(
      therapistId,
      'OR',
      JSON.stringify({
        kind: 'temporary_permit',
        status: 'active',
        expires_at: today.plus({ days: 24 }).toISODate(),
        max_days: 30,
        days_used: 12,
        office_allowed: false,
        liability_covered: false,
        source_url: 'https://www.oregon.gov/',
      }),
      null,
      stamp,
    );
  }
}

export const scheduleSeeder: Seeder = {
  name: 'schedule',
  run(db: Db) {
    const ids = db
      .prepare(`SELECT DISTINCT therapist_id FROM patients WHERE status = 'active' ORDER BY therapist_id`)
      .pluck()
      .all() as number[];
    for (const id of ids) seedSchedule(db, id);
  },
};
