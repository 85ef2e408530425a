import { DateTime, Settings } from 'luxon';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { responses } from '../assessments/seed.js';
import { administer } from '../assessments/store.js';
import { licensedSummary } from '../dashboard/store.js';
import { importRows } from '../imports/store.js';
import { overdueList } from '../outcomes/store.js';
import { buildServer } from '../server.js';
import { bearerOf, emptyDb, makeClinician, makePatient, testConfig } from '../testing.js';
import {
  addDays,
  clinicianToday,
  clinicianZone,
  dayBounds,
  DEFAULT_ZONE,
  daysBetween,
  isDue,
  isOverdue,
  isPastDue,
  weekStart,
  writtenDay,
} from './clinicianDay.js';

/**
 * Late evening in Los Angeles is already tomorrow in UTC; just after midnight in Auckland is still
 * yesterday in UTC. The server's own zone is set to a third one, so a figure that used UTC's date or
 * the server's would land on a different day from the clinician's.
 */
const EVENINGS = [
  {
    zone: 'America/Los_Angeles',
    now: '2026-03-16T06:30:00Z', // Sunday 15 March, 23:30 local
    today: '2026-03-15',
    week: '2026-03-09',
    // Noon on 13 February local: 30 of the clinician's days ago (31 of UTC's).
    measuredAt: '2026-02-13T20:00:00Z',
    overdue: false,
  },
  {
    zone: 'Pacific/Auckland',
    now: '2026-03-15T11:30:00Z', // Monday 16 March, 00:30 local
    today: '2026-03-16',
    week: '2026-03-16',
    // 23:00 on 13 February local: 31 of the clinician's days ago (30 of UTC's).
    measuredAt: '2026-02-13T10:00:00Z',
    overdue: true,
  },
] as const;

const SERVER_ZONE = 'Asia/Kolkata';
const savedTz = process.env.TZ;

beforeEach(() => {
  process.env.TZ = SERVER_ZONE;
  Settings.defaultZone = SERVER_ZONE;
  vi.useFakeTimers({ toFake: ['Date'] });
});
afterEach(() => {
  vi.useRealTimers();
  Settings.defaultZone = 'system';
  if (savedTz === undefined) delete process.env.TZ;
  else process.env.TZ = savedTz;
});

function clinicianIn(zone: string | null) {
  const db = emptyDb();
  const me = makeClinician(db);
  db.prepare('UPDATE therapists SET preferred_timezone = ? WHERE id = ?').run(zone, me);
  return { db, me };
}

describe.each(EVENINGS)('at $now the clinician in $zone', ({ zone, now, today, week, measuredAt, overdue }) => {
  beforeEach(() => vi.setSystemTime(new Date(now)));

  it('is on their own day, whose bounds hold the instant', () => {
    const { db, me } = clinicianIn(zone);
    expect(clinicianToday(db, me)).toBe(today);
    expect(weekStart(today)).toBe(week);
    const { start, end } = dayBounds(today, zone);
    expect(Date.parse(start)).toBeLessThanOrEqual(Date.parse(now));
    expect(Date.parse(now)).toBeLessThan(Date.parse(end));
  });

  it('counts a measure overdue by their calendar days', () => {
    const { db, me } = clinicianIn(zone);
    const client = makePatient(db, me, { display_name: 'Rowan Pike' });
    for (const templateType of ['phq-9', 'gad-7'])
      administer(db, me, {
        patientId: client.id,
        templateType,
        responses: responses(templateType, 3),
        administeredAt: measuredAt,
      });
    const late = overdueList(db, me);
    expect(late.length > 0).toBe(overdue);
  });

  it("shows today's appointments of their day on the dashboard", () => {
    const { db, me } = clinicianIn(zone);
    const client = makePatient(db, me, { display_name: 'Rowan Pike' });
    const noon = DateTime.fromISO(`${today}T12:00`, { zone }).toUTC().toISO();
    db.prepare(
      `INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, status, created_at, updated_at)
       VALUES (?, ?, 'individual', ?, 50, 'scheduled', ?, ?)`,
    ).run(me, client.id, noon, noon, noon);
    const summary = licensedSummary(db, me, DateTime.now()) as { today: string; today_appointments: unknown[] };
    expect(summary.today).toBe(today);
    expect(summary.today_appointments).toHaveLength(1);
  });

  it('refuses a birth date after their today on import, and takes their today itself', () => {
    const { db, me } = clinicianIn(zone);
    const result = importRows(db, me, [
      { display_name: 'Born today', date_of_birth: today },
      { display_name: 'Born tomorrow', date_of_birth: addDays(today, 1) },
    ]);
    expect(result).toMatchObject({ created_count: 1, error_count: 1 });
    expect(result.errors).toEqual([{ row: 2, reason: 'Enter a real date of birth, not in the future.' }]);
  });

  it('totals the hours of their week', async () => {
    const app = buildServer(testConfig());
    try {
      const me = makeClinician(app.db, { credential_type: 'trainee' });
      app.db.prepare('UPDATE therapists SET preferred_timezone = ? WHERE id = ?').run(zone, me);
      const headers = bearerOf(app, me);
      const profile = async () => (await app.inject({ method: 'GET', url: '/api/hours/profile', headers })).json();
      const { categories } = await profile();
      const direct = categories.find((c: { bucket: string }) => c.bucket === 'direct');
      for (const [entry_date, hours] of [
        [today, 1],
        [addDays(week, -1), 2],
      ] as const) {
        const added = await app.inject({
          method: 'POST',
          url: '/api/hours/entries',
          headers,
          payload: { entry_date, category_id: direct.id, hours, title: 'Session' },
        });
        expect(added.statusCode).toBe(201);
      }
      const after = await profile();
      const logged = (period: string) =>
        after.totals[period].perBucket.find((b: { bucket: string }) => b.bucket === 'direct').logged;
      expect(after.today).toBe(today);
      expect([logged('this_day'), logged('this_week')]).toEqual([1, 1]);
    } finally {
      await app.close();
    }
  });
});

describe('the clinician zone', () => {
  it.each([
    ['their own choice', 'Asia/Tokyo', null, 'Asia/Tokyo'],
    ["the practice's when they chose none", null, 'Europe/Berlin', 'Europe/Berlin'],
    ['the default with neither', null, null, DEFAULT_ZONE],
    ['the default for an unknown name', 'Mars/Olympus', null, DEFAULT_ZONE],
  ])('is %s', (_case, own, practiceZone, expected) => {
    const { db, me } = clinicianIn(own);
    if (practiceZone) {
      const practice = db
        .prepare("INSERT INTO practices (name, settings_json, created_at) VALUES ('P', ?, '2026-01-01T00:00:00Z')")
        .run(JSON.stringify({ time_zone: practiceZone })).lastInsertRowid;
      db.prepare(
        "INSERT INTO practice_members (practice_id, therapist_id, role, joined_at) VALUES (?, ?, 'clinician', '2026-01-01')",
      ).run(practice, me);
    }
    expect(clinicianZone(db, me)).toBe(expected);
  });
});

describe('due dates', () => {
  it.each([
    ['the day before', '2026-03-14', true, true],
    ['today', '2026-03-15', false, true],
    ['tomorrow', '2026-03-16', false, false],
  ])('due %s: past due %s, due %s', (_case, due, pastDue, isDueNow) => {
    expect([isPastDue(due, '2026-03-15'), isDue(due, '2026-03-15')]).toEqual([pastDue, isDueNow]);
  });

  it('counts calendar days across a clock change, and overdue only past the interval', () => {
    expect(daysBetween('2026-03-07', '2026-03-09')).toBe(2); // Los Angeles springs forward on the 8th
    expect(isOverdue('2026-02-13', 30, '2026-03-15')).toBe(false);
    expect(isOverdue('2026-02-12', 30, '2026-03-15')).toBe(true);
  });

  it.each([
    ['2025-03-02', '2025-03-02'],
    ['2025-03-02T23:30:00-08:00', '2025-03-02'],
    ['March 2', null],
  ])('reads the written date %s as %s', (text, day) => {
    expect(writtenDay(text)).toBe(day);
  });
});
