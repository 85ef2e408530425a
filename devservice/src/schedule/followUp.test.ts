import type { FastifyInstance } from 'fastify';
import { DateTime } from 'luxon';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, makePatient, testConfig } from '../testing.js';

let app: FastifyInstance;
let me: Record<string, string>;
let therapistId: number;

type Method = 'GET' | 'POST' | 'DELETE';
const call = (method: Method, url: string, payload?: object) =>
  app.inject({ method, url: `/api${url}`, headers: me, ...(payload ? { payload } : {}) });
const hoursAgo = (hours: number) => DateTime.utc().minus({ hours }).toISO();

beforeEach(() => {
  app = buildServer(testConfig());
  therapistId = makeClinician(app.db);
  me = bearerOf(app, therapistId);
});
afterEach(() => app.close());

function appointment(patientId: number, start: string | null, fields: Record<string, string | null> = {}): number {
  const id = Number(
    app.db
      .prepare(
        `INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, created_at, updated_at)
         VALUES (?, ?, 'individual', ?, 50, ?, ?)`,
      )
      .run(therapistId, patientId, start ?? '', hoursAgo(0), hoursAgo(0)).lastInsertRowid,
  );
  for (const [key, value] of Object.entries(fields)) {
    app.db.prepare(`UPDATE appointments SET ${key} = ? WHERE id = ?`).run(value, id);
  }
  return id;
}

describe('drafting no-show follow-up', () => {
  it('drafts one message per client from recent, not re-engaged no-shows, and gives the same drafts back while they wait', async () => {
    const dana = makePatient(app.db, therapistId, { first_name: 'Dana', last_name: 'Wu' });
    const eli = makePatient(app.db, therapistId, { first_name: 'Eli', last_name: 'Stone' });
    const old = makePatient(app.db, therapistId, { first_name: 'Old', last_name: 'Miss' });
    const reached = makePatient(app.db, therapistId, { first_name: 'Reached', last_name: 'Out' });
    const latest = appointment(dana.id, hoursAgo(30), { status: 'no_show' });
    appointment(dana.id, hoursAgo(200), { status: 'no_show' });
    const outcome = appointment(eli.id, hoursAgo(60), { status: 'completed', session_outcome: 'no_show' });
    appointment(old.id, hoursAgo(22 * 24), { status: 'no_show' });
    appointment(reached.id, hoursAgo(10), { status: 'no_show', reengaged_at: hoursAgo(2) });

    const first = await call('POST', '/assistant/no-show/run', {});
    expect(first.statusCode).toBe(200);
    const proposal = first.json().proposal as { id: string; drafts: { appointment_id: number; message: string }[] };
    expect(proposal.id).toMatch(/^prp_/);
    expect(proposal.drafts.map((d) => d.appointment_id)).toEqual([latest, outcome]);
    expect(proposal.drafts[0]!.message).toMatch(/^Hi Dana, we missed you at your session on /);
    expect(proposal.drafts[0]!.message).toContain('/client/appointments');

    const again = await call('POST', '/assistant/no-show/run', {});
    expect(again.json().proposal.id).toBe(proposal.id);
  });

  it('says so when no one needs a follow-up', async () => {
    const client = makePatient(app.db, therapistId, { first_name: 'Maya' });
    appointment(client.id, hoursAgo(22 * 24), { status: 'no_show' });
    const answer = await call('POST', '/assistant/no-show/run', {});
    expect(answer.json()).toEqual({ message: 'No recent no-shows need re-engagement right now.' });
  });

  it("keeps to the signed-in clinician's own no-shows", async () => {
    const other = makeClinician(app.db);
    const theirs = makePatient(app.db, other, { first_name: 'Not', last_name: 'Mine' });
    app.db
      .prepare(
        `INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, status, created_at, updated_at)
         VALUES (?, ?, 'individual', ?, 50, 'no_show', ?, ?)`,
      )
      .run(other, theirs.id, hoursAgo(5), hoursAgo(0), hoursAgo(0));
    expect((await call('POST', '/assistant/no-show/run', {})).json().proposal).toBeUndefined();
  });
});

describe('booking from the waitlist', () => {
  const start = () => DateTime.utc().plus({ days: 3 }).set({ hour: 15, minute: 0, second: 0, millisecond: 0 }).toISO();
  const entryFor = async (patientId: number | null) => {
    await call('POST', '/waitlist', { patientId, requestedDurationMinutes: 45, preferredWindow: null });
    return ((await call('GET', '/waitlist?status=open')).json() as { id: number }[])[0]!.id;
  };

  it('fills the entry with the booking', async () => {
    const client = makePatient(app.db, therapistId, { first_name: 'Ana' });
    const entry = await entryFor(client.id);
    const booked = await call('POST', '/agent/appointments', {
      patientId: client.id,
      scheduledStart: start(),
      durationMinutes: 45,
      waitlistEntryId: entry,
    });
    expect(booked.statusCode).toBe(200);
    expect((await call('GET', '/waitlist?status=open')).json()).toEqual([]);
    const [filled] = (await call('GET', '/waitlist?status=filled')).json() as {
      id: number;
      filled_appointment_id: number;
    }[];
    expect(filled).toMatchObject({ id: entry, filled_appointment_id: booked.json().appointment.id });
  });

  it.each([
    ['a booking the service refuses (outside working hours)', 'hours', 400],
    ['another client than the entry names', 'other', 400],
    ['an entry already filled', 'filled', 409],
  ])('keeps the entry and books nothing for %s', async (_name, kind, status) => {
    const client = makePatient(app.db, therapistId, { first_name: 'Ana' });
    const other = makePatient(app.db, therapistId, { first_name: 'Ben' });
    const entry = await entryFor(client.id);
    if (kind === 'hours')
      await app.inject({
        method: 'PUT',
        url: '/api/schedule/profile',
        headers: me,
        payload: { working_hours: { start: '01:00', end: '02:00', days: [1] } },
      });
    if (kind === 'filled') app.db.prepare(`UPDATE waitlist SET status = 'filled' WHERE id = ?`).run(entry);
    const answer = await call('POST', '/agent/appointments', {
      patientId: kind === 'other' ? other.id : client.id,
      scheduledStart: start(),
      durationMinutes: 45,
      waitlistEntryId: entry,
      timeZone: 'UTC',
    });
    expect(answer.statusCode).toBe(status);
    expect(answer.json().error).toEqual(expect.any(String));
    expect((await call('GET', '/agent/appointments')).json()).toEqual([]);
    const still = app.db.prepare('SELECT status FROM waitlist WHERE id = ?').pluck().get(entry);
    expect(still).toBe(kind === 'filled' ? 'filled' : 'open');
  });
});
