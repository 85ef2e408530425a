import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import { emptyDb, makeClinician, makePatient, makeSession } from '../testing.js';
import { responses } from '../assessments/seed.js';
import { administer } from '../assessments/store.js';
import { createLink } from '../assessments/links.js';
import { associateSummary } from './homes.js';
import { birthdays, licensedSummary, nextBirthday, readinessOf, stats } from './store.js';

function appointment(
  db: ReturnType<typeof emptyDb>,
  therapistId: number,
  patientId: number | null,
  start: string,
  extra: { status?: string; meet_url?: string } = {},
) {
  db.prepare(
    `INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, status, meet_url, created_at, updated_at)
     VALUES (?, ?, 'individual', ?, 50, ?, ?, ?, ?)`,
  ).run(therapistId, patientId, start, extra.status ?? 'scheduled', extra.meet_url ?? null, start, start);
}

/** A fixed instant; the tests never run on the wall clock. */
const at = (iso: string) => DateTime.fromISO(iso, { setZone: true }) as DateTime<true>;

describe('the clinician day', () => {
  it('counts today in the clinician zone, not in UTC', () => {
    const db = emptyDb();
    const me = makeClinician(db);
    db.prepare("UPDATE therapists SET preferred_timezone = 'America/Los_Angeles' WHERE id = ?").run(me);
    const client = makePatient(db, me, { display_name: 'Rowan Pike' });
    // 05:30 UTC on the 10th is still the evening of the 9th in Los Angeles.
    const now = at('2026-03-10T05:30:00Z');
    appointment(db, me, client.id, '2026-03-10T03:00:00Z', { meet_url: 'https://meet.example.test/abc' }); // 8 pm on the 9th
    appointment(db, me, client.id, '2026-03-10T17:00:00Z'); // the 10th, local
    appointment(db, me, client.id, '2026-03-09T18:00:00Z', { status: 'cancelled' });
    appointment(db, me, null, '2026-03-09T19:00:00Z'); // a calendar block
    const summary = licensedSummary(db, me, now) as {
      today_appointments: { client: string; session_modality: string }[];
      next_appointment: { scheduled_start: string };
    };
    expect(summary.today_appointments).toEqual([
      expect.objectContaining({ client: 'Rowan Pike', session_modality: 'telehealth' }),
    ]);
    expect(summary.next_appointment.scheduled_start).toBe('2026-03-10T17:00:00Z');
    expect(stats(db, me, now).appointmentsToday).toBe(1);
  });

  it('leaves what it does not keep unknown instead of zero', () => {
    const db = emptyDb();
    const me = makeClinician(db);
    const client = makePatient(db, me);
    makeSession(db, client.id, { signed: false });
    const summary = licensedSummary(db, me) as {
      revenue_summary: Record<string, unknown>;
      needs_attention: Record<string, unknown>;
    };
    expect(summary.revenue_summary).toMatchObject({ has_invoices: false, invoiced_dollars: null });
    expect(summary.needs_attention).toMatchObject({ unsigned_notes: 1, compliance_due: null, total: 1, more_count: 0 });
  });
});

describe('birthdays', () => {
  const day = DateTime.fromISO('2026-03-01', { zone: 'America/New_York' }) as DateTime<true>;
  it.each([
    ['1990-03-01', { turning_age: 36, days_until: 0 }],
    ['1990-03-02', { turning_age: 36, days_until: 1 }],
    ['1990-02-28', { turning_age: 37, days_until: 364 }],
    // A leap-day birthday is kept on the 28th of February in other years.
    ['2004-02-29', { turning_age: 23, days_until: 364 }],
    ['2030-01-01', null],
    ['not a date', null],
  ])('%s', (dob, expected) => {
    expect(nextBirthday(dob, day)).toEqual(expected);
  });

  it('lists the coming ones in order, within the window', () => {
    const db = emptyDb();
    const me = makeClinician(db);
    db.prepare("UPDATE therapists SET preferred_timezone = 'UTC' WHERE id = ?").run(me);
    const now = at('2026-06-10T12:00:00Z');
    makePatient(db, me, { display_name: 'Later', date_of_birth: '1980-06-20' });
    makePatient(db, me, { display_name: 'Sooner', date_of_birth: '1995-06-11' });
    makePatient(db, me, { display_name: 'Far', date_of_birth: '1995-08-11' });
    expect(birthdays(db, me, 14, now).map((b) => [b.display_name, b.days_until])).toEqual([
      ['Sooner', 1],
      ['Later', 10],
    ]);
  });
});

describe('readiness', () => {
  it.each([
    [[], { score: 100, completed: 0, total: 0, missing: [] }],
    [[true, false, false], { score: 33, completed: 1, total: 3 }],
    [[true, true], { score: 100, completed: 2, total: 2, missing: [] }],
  ])('%j', (done, expected) => {
    const items = done.map((d, i) => ({ key: `k${i}`, label: `Item ${i}`, fixLink: '/settings', done: d }));
    expect(readinessOf(items)).toMatchObject(expected);
  });
});

describe('associate outcomes', () => {
  it('counts measures given in session as assigned, and a link once however it was answered', () => {
    const db = emptyDb();
    const me = makeClinician(db, { credential_type: 'associate' });
    const patient = makePatient(db, me);
    const daysAgo = (days: number) => new Date(Date.now() - days * 86_400_000).toISOString();
    const phq = (administeredAt: string, source: 'clinician' | 'link') =>
      administer(db, me, {
        patientId: patient.id,
        templateType: 'phq-9',
        responses: responses('phq-9', 6),
        administeredAt,
        source,
      });
    phq(daysAgo(5), 'clinician'); // in session: assigned
    phq(daysAgo(40), 'clinician'); // before the window
    createLink(db, me, { patient_id: patient.id, template_type: 'gad-7' }); // sent, waiting
    createLink(db, me, { patient_id: patient.id, template_type: 'phq-9' }); // sent, and answered:
    phq(daysAgo(0), 'link'); // the same measure, not a second one
    expect(associateSummary(db, me).outcomes).toMatchObject({ assigned_assessments_30d: 3 });
  });
});
