import { readFileSync } from 'node:fs';
import type { FastifyInstance } from 'fastify';
import ICAL from 'ical.js';
import { DateTime } from 'luxon';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { publicOrigin } from '../http.js';
import { buildServer } from '../server.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { bearerFor, bearerOf, makeClinician, makePatient, testConfig } from '../testing.js';
import { TOO_MANY_SESSIONS } from './ics.js';
import { migrations as scheduleMigrations } from './migrations.js';

let app: FastifyInstance;
let me: Record<string, string>;
let therapistId: number;

type Method = 'GET' | 'POST' | 'PATCH' | 'PUT' | 'DELETE';
const call = (method: Method, url: string, payload?: object, headers = me) =>
  app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });
const zone = 'America/New_York';
const local = (text: string) => DateTime.fromISO(text, { zone }).toUTC().toISO()!;
const wall = (instant: string) => DateTime.fromISO(instant).setZone(zone).toFormat('yyyy-MM-dd HH:mm');

beforeEach(() => {
  app = buildServer(testConfig());
  therapistId = makeClinician(app.db);
  me = bearerOf(app, therapistId);
});
afterEach(() => app.close());

describe('booking', () => {
  it('books a weekly series for a new client that keeps 09:00 across the clock change', async () => {
    const answer = await call('POST', '/agent/appointments', {
      newPatient: { first_name: ' Rosa ', last_name: 'Diaz', phone: null, email: 'rosa@example.test' },
      appointmentType: 'individual',
      scheduledStart: local('2030-10-21T09:00'),
      durationMinutes: 50,
      recurrenceRule: 'WEEKLY',
      recurrenceUntil: '2030-11-11',
      timeZone: zone,
    });
    expect(answer.statusCode).toBe(200);
    const list = answer.json().appointments as {
      id: number;
      scheduled_start: string;
      display_name: string;
      recurrence_rule: string | null;
      recurrence_parent_id: number | null;
    }[];
    expect(list.map((a) => wall(a.scheduled_start))).toEqual([
      '2030-10-21 09:00',
      '2030-10-28 09:00',
      '2030-11-04 09:00',
      '2030-11-11 09:00',
    ]);
    expect(list[0]!.display_name).toBe('Rosa Diaz');
    expect(list.map((a) => a.recurrence_parent_id)).toEqual([null, list[0]!.id, list[0]!.id, list[0]!.id]);

    // Moving the second one an hour later "and following" keeps the later ones at the new local time.
    const moved = await call('PATCH', `/agent/appointments/${list[1]!.id}`, {
      scope: 'following',
      scheduled_start: local('2030-10-28T10:00'),
      timeZone: zone,
    });
    expect((moved.json().appointments as { scheduled_start: string }[]).map((a) => wall(a.scheduled_start))).toEqual([
      '2030-10-28 10:00',
      '2030-11-04 10:00',
      '2030-11-11 10:00',
    ]);
    // Cancelling the third "and following" leaves the first two.
    const cancelled = await call('DELETE', `/agent/appointments/${list[2]!.id}?scope=following`);
    expect(cancelled.json()).toEqual({ cancelled_ids: [list[2]!.id, list[3]!.id], scope: 'following' });
    const open = (
      (await call('GET', '/agent/appointments?from=2030-10-01&to=2030-12-31')).json() as { status: string }[]
    ).filter((a) => a.status === 'scheduled');
    expect(open).toHaveLength(2);
  });

  it('refuses an overlap with its conflicts, books it when forced, and lets touching ones through', async () => {
    const patient = makePatient(app.db, therapistId, { display_name: 'Maya Brooks' });
    const book = (start: string, extra: object = {}) =>
      call('POST', '/agent/appointments', {
        patientId: patient.id,
        scheduledStart: local(start),
        durationMinutes: 50,
        timeZone: zone,
        ...extra,
      });
    expect((await book('2030-05-06T09:00')).statusCode).toBe(200);
    expect((await book('2030-05-06T09:50')).statusCode).toBe(200);
    const refused = await book('2030-05-06T09:30');
    expect(refused.statusCode).toBe(409);
    expect(refused.json()).toMatchObject({
      code: 'APPOINTMENT_CONFLICT',
      conflicts: [{ display_name: 'Maya Brooks' }, { display_name: 'Maya Brooks' }],
    });
    expect((await book('2030-05-06T09:30', { force: true })).statusCode).toBe(200);
    const groups = (await call('GET', '/agent/appointments/conflicts')).json().conflicts as unknown[][];
    expect(groups.map((g) => g.length)).toEqual([3]);
  });

  it('warns before booking a client outside the states on file, and keeps the reason given', async () => {
    const patient = makePatient(app.db, therapistId, {
      display_name: 'Noah Fischer',
      address: '12 Oak St, Portland, OR 97205',
    });
    const body = { patientId: patient.id, scheduledStart: local('2030-05-07T11:00'), timeZone: zone };
    expect((await call('POST', '/agent/appointments', body)).statusCode).toBe(200);
    expect(
      (await call('POST', '/jurisdiction/authorizations', { state: 'CA', expires_at: '2031-01-01' })).statusCode,
    ).toBe(200);
    const warned = await call('POST', '/agent/appointments', { ...body, scheduledStart: local('2030-05-08T11:00') });
    expect(warned.statusCode).toBe(409);
    expect(warned.json().code).toBe('JURISDICTION_WARNING');
    expect(warned.json().jurisdiction.message).toContain('Oregon');
    const booked = await call('POST', '/agent/appointments', {
      ...body,
      scheduledStart: local('2030-05-08T11:00'),
      jurisdictionOverrideReason: 'Client is visiting family in CA that week.',
    });
    expect(booked.json().appointment.jurisdiction_override_reason).toBe('Client is visiting family in CA that week.');
  });

  it('enforces working hours for sessions but not for calendar blocks', async () => {
    await call('PUT', '/schedule/profile', {
      working_hours: { start: '08:00', end: '19:00', days: [1, 2, 3, 4, 5] },
      time_zone: zone,
    });
    const patient = makePatient(app.db, therapistId);
    const late = await call('POST', '/agent/appointments', {
      patientId: patient.id,
      scheduledStart: local('2030-05-06T18:30'),
    });
    expect(late.statusCode).toBe(400);
    expect(late.json().error).toMatch(/working hours/);
    const block = await call('POST', '/agent/appointments', {
      calendarBlock: true,
      calendarTitle: 'Dentist',
      appointmentType: 'calendar_block',
      scheduledStart: local('2030-05-06T18:30'),
      durationMinutes: 50,
    });
    expect(block.json().appointment).toMatchObject({
      patient_id: null,
      display_name: 'Dentist',
      appointment_type: 'calendar_block',
    });
    expect(
      (await call('PUT', '/schedule/profile', { working_hours: { start: '19:00', end: '08:00', days: [1] } }))
        .statusCode,
    ).toBe(400);
  });

  it.each([
    ['Please select a client.', {}],
    ['Date and time required.', { patientId: 1, scheduledStart: '2030-05-06T09:00' }],
    [
      'Add at least a first or last name for the new client.',
      { newPatient: { first_name: ' ' }, scheduledStart: '2030-05-06T13:00:00Z' },
    ],
    [
      "That email doesn't look right. Double-check and try again.",
      { newPatient: { first_name: 'A', email: 'a@b' }, scheduledStart: '2030-05-06T13:00:00Z' },
    ],
  ])('refuses with "%s"', async (message, body) => {
    const answer = await call('POST', '/agent/appointments', { scheduledStart: '2030-05-06T13:00:00Z', ...body });
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toBe(message);
  });

  it('queues reminders outside quiet hours and texts one on request to a consenting client', async () => {
    const patient = makePatient(app.db, therapistId, {
      display_name: 'Maya Brooks',
      phone: '555-0100',
      sms_consent: 1,
    });
    const start = DateTime.utc().plus({ days: 3 }).set({ minute: 0, second: 0, millisecond: 0 }).toISO()!;
    const { appointment } = (
      await call('POST', '/agent/appointments', { patientId: patient.id, scheduledStart: start })
    ).json();
    const queued = app.db
      .prepare('SELECT send_at FROM appointment_reminders WHERE appointment_id = ?')
      .pluck()
      .all(appointment.id);
    expect(queued.length).toBeGreaterThan(0);
    expect((await call('POST', `/agent/appointments/${appointment.id}/send-reminder`)).statusCode).toBe(200);
    expect(app.outbox.latestTo('555-0100')?.text).toMatch(
      /^Reminder: you have an appointment with Test Clinician \d+ on /,
    );
  });
});

describe('attendance', () => {
  it.each([
    ['checkin', 'in_progress', 'checked_in'],
    ['noshow', 'no_show', 'no_show'],
  ])('%s is offered once, while scheduled', async (action, status, attendance) => {
    const patient = makePatient(app.db, therapistId);
    const { appointment } = (
      await call('POST', '/agent/appointments', {
        patientId: patient.id,
        scheduledStart: DateTime.utc().plus({ minutes: 2 }).toISO(),
      })
    ).json();
    const first = await call('POST', `/agent/appointments/${appointment.id}/${action}`);
    expect(first.statusCode).toBe(200);
    expect(first.json().message).toEqual(expect.any(String));
    const saved = (await call('GET', `/agent/appointments/${appointment.id}`)).json().appointment;
    expect(saved).toMatchObject({ status, attendance_status: attendance });
    for (const again of ['checkin', 'noshow', 'send-reminder']) {
      expect((await call('POST', `/agent/appointments/${appointment.id}/${again}`)).statusCode).toBe(409);
    }
  });

  it("keeps one clinician's calendar from another", async () => {
    const patient = makePatient(app.db, therapistId);
    const { appointment } = (
      await call('POST', '/agent/appointments', { patientId: patient.id, scheduledStart: '2030-05-06T13:00:00Z' })
    ).json();
    const other = bearerOf(app, makeClinician(app.db));
    for (const [method, url] of [
      ['PATCH', `/agent/appointments/${appointment.id}`],
      ['DELETE', `/agent/appointments/${appointment.id}`],
      ['POST', `/agent/appointments/${appointment.id}/checkin`],
    ] as const) {
      expect((await call(method, url, {}, other)).statusCode).toBe(404);
    }
    expect((await call('GET', '/agent/appointments', undefined, other)).json()).toEqual([]);
    expect(
      (
        await call(
          'POST',
          '/agent/appointments',
          { patientId: patient.id, scheduledStart: '2030-05-07T13:00:00Z' },
          other,
        )
      ).statusCode,
    ).toBe(404);
  });
});

describe('calendar feed and import', () => {
  it('serves a feed with initials at a rotatable address that the same library reads back', async () => {
    const patient = makePatient(app.db, therapistId, { display_name: 'Maya Brooks' });
    await call('POST', '/agent/appointments', {
      patientId: patient.id,
      scheduledStart: DateTime.utc().plus({ days: 1 }).toISO(),
    });
    expect((await call('GET', '/calendar-feed')).json()).toMatchObject({ enabled: false, url: null });
    // Built from the configured public origin, whatever Host the caller sent.
    const made = await app.inject({
      method: 'POST',
      url: '/api/calendar-feed',
      headers: { ...me, host: 'evil.example:666' },
    });
    const url = made.json().url as string;
    expect(url).toMatch(/\/api\/calendar-feed\/[\w-]{32}\.ics$/);
    expect(new URL(url).origin).toBe(publicOrigin(app));
    const path = new URL(url).pathname;
    const feed = await app.inject({ method: 'GET', url: path });
    expect(feed.headers['content-type']).toMatch(/^text\/calendar/);
    const events = new ICAL.Component(ICAL.parse(feed.body))
      .getAllSubcomponents('vevent')
      .map((v) => new ICAL.Event(v));
    expect(events.map((e) => e.summary)).toEqual(['Individual · M.B.']);
    expect(feed.body).not.toContain('Maya');

    const named = (await call('POST', '/calendar-feed', { show_names: true })).json().url as string;
    expect((await app.inject({ method: 'GET', url: path })).statusCode).toBe(404);
    expect((await app.inject({ method: 'GET', url: new URL(named).pathname })).body).toContain(
      'Individual · Maya Brooks',
    );
    await call('DELETE', '/calendar-feed');
    expect((await app.inject({ method: 'GET', url: new URL(named).pathname })).statusCode).toBe(404);
  });

  it('keeps only a digest of the address, shows it once, and switches names without breaking subscriptions', async () => {
    const made = (await call('POST', '/calendar-feed')).json() as { url: string };
    const token = /calendar-feed\/([\w-]+)\.ics$/.exec(made.url)![1]!;
    expect(JSON.stringify(app.db.prepare('SELECT * FROM calendar_feeds').all())).not.toContain(token);
    expect((await call('GET', '/calendar-feed')).json()).toEqual({ enabled: true, show_names: false, url: null });
    const switched = await call('PATCH', '/calendar-feed', { show_names: true });
    expect(switched.json()).toEqual({ enabled: true, show_names: true, url: null });
    expect((await app.inject({ method: 'GET', url: new URL(made.url).pathname })).statusCode).toBe(200);
    await call('DELETE', '/calendar-feed');
    expect((await call('PATCH', '/calendar-feed', { show_names: false })).statusCode).toBe(404);
    expect((await call('PATCH', '/calendar-feed', { show_names: 'yes' })).statusCode).toBe(400);
  });

  it('an address made before digests were kept still opens its calendar after the upgrade', async () => {
    const clear = 'An-Address-Made-Before-Digests-1234';
    app.db
      .prepare('INSERT INTO calendar_feeds (therapist_id, token, show_names, created_at) VALUES (?, ?, 0, ?)')
      .run(therapistId, clear, new Date().toISOString());
    const upgrade = scheduleMigrations.find((m) => m.version === 600)!.up as (db: typeof app.db) => void;
    upgrade(app.db);
    expect(JSON.stringify(app.db.prepare('SELECT * FROM calendar_feeds').all())).not.toContain(clear);
    expect((await app.inject({ method: 'GET', url: `/api/calendar-feed/${clear}.ics` })).statusCode).toBe(200);
  });

  function upload(fields: Record<string, string>, file?: string) {
    const boundary = 'nuvo-test-boundary';
    const parts = Object.entries(fields).map(
      ([k, v]) => `--${boundary}\r\nContent-Disposition: form-data; name="${k}"\r\n\r\n${v}\r\n`,
    );
    if (file !== undefined)
      parts.push(
        `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="cal.ics"\r\nContent-Type: text/calendar\r\n\r\n${file}\r\n`,
      );
    return app.inject({
      method: 'POST',
      url: '/api/calendar-feed/import',
      headers: { ...me, 'content-type': `multipart/form-data; boundary=${boundary}` },
      payload: `${parts.join('')}--${boundary}--\r\n`,
    });
  }

  it('imports a recurring .ics once for the chosen client and skips it the second time', async () => {
    const patient = makePatient(app.db, therapistId);
    const ics = readFileSync(new URL('./fixtures/recurring.ics', import.meta.url), 'utf8');
    const first = await upload({ patient_id: String(patient.id), time_zone: zone }, ics);
    expect(first.json()).toMatchObject({ imported_count: 3, skipped_count: 0 });
    expect((await upload({ patient_id: String(patient.id) }, ics)).json()).toMatchObject({
      imported_count: 0,
      skipped_count: 3,
    });
    expect((await upload({}, ics)).json().error).toBe('Pick which client these sessions belong to.');
    expect((await upload({ patient_id: String(patient.id) })).json().error).toBe('Choose an .ics file to import.');
    const broken = await upload({ patient_id: String(patient.id) }, 'BEGIN:VCALENDAR\r\nnot really');
    expect(broken.statusCode).toBe(400);
    expect(broken.json().error).toMatch(/calendar/);
  });

  it('refuses a file that would flood the schedule before writing anything, and a body that stops short', async () => {
    const patient = makePatient(app.db, therapistId);
    // Inside the months an import reads ahead, so the rules really expand.
    const soon = DateTime.utc().plus({ days: 2 }).toFormat('yyyyMMdd');
    const events = Array.from(
      { length: 30 },
      (_, i) =>
        `BEGIN:VEVENT\r\nUID:m${i}@test\r\nDTSTART:${soon}T090000Z\r\nDTEND:${soon}T095000Z\r\nRRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\n`,
    );
    const flood = await upload(
      { patient_id: String(patient.id) },
      `BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\n${events.join('')}END:VCALENDAR\r\n`,
    );
    expect([flood.statusCode, flood.json().error]).toEqual([422, TOO_MANY_SESSIONS]);
    const written = app.db.prepare('SELECT COUNT(*) FROM appointments WHERE patient_id = ?').pluck().get(patient.id);
    expect(written).toBe(0);
    const cut = await app.inject({
      method: 'POST',
      url: '/api/calendar-feed/import',
      headers: { ...me, 'content-type': 'multipart/form-data; boundary=b' },
      payload: `--b\r\nContent-Disposition: form-data; name="patient_id"\r\n\r\n${patient.id}\r\n--b\r\nContent-Disposition: form-data; name="file"; filename="c.ics"\r\n\r\nBEGIN:VCAL`,
    });
    expect(cut.statusCode).toBe(400);
  });
});

describe('waitlist and authorizations', () => {
  it('adds, lists by status and removes waitlist entries', async () => {
    const patient = makePatient(app.db, therapistId, { display_name: 'Iris Novak', phone: '555-0199' });
    await call('POST', '/waitlist', {
      patientId: patient.id,
      requestedDurationMinutes: 50,
      preferredWindow: { days: [3, 1], after: '16:00' },
    });
    const [entry] = (await call('GET', '/waitlist?status=open')).json();
    expect(entry).toMatchObject({
      display_name: 'Iris Novak',
      status: 'open',
      preferred_window_json: { days: [1, 3], after: '16:00' },
    });
    expect((await call('POST', '/waitlist', { requestedDurationMinutes: 200 })).statusCode).toBe(400);
    expect((await call('DELETE', `/waitlist/${entry.id}`)).statusCode).toBe(200);
    expect((await call('GET', '/waitlist')).json()).toEqual([]);
  });

  it('reads back authorizations with their expiry state', async () => {
    const soon = DateTime.utc().plus({ days: 10 }).toISODate();
    expect((await call('POST', '/jurisdiction/authorizations', {})).json().error).toBe('Choose a state.');
    await call('POST', '/jurisdiction/authorizations', { state: 'OR', expires_at: soon, liability_covered: false });
    const [auth] = (await call('GET', '/jurisdiction/authorizations')).json().authorizations;
    expect(auth).toMatchObject({
      state_name: 'Oregon',
      kind_label: 'Full license',
      expired: false,
      expiring_soon: true,
      verified_on: null,
    });
    await call('POST', `/jurisdiction/authorizations/${auth.id}/verify`);
    await call('PUT', `/jurisdiction/authorizations/${auth.id}/rules`, {
      rules: { telehealth: 'Consent form on file first.', junk: 'x' },
    });
    const [after] = (await call('GET', '/jurisdiction/authorizations')).json().authorizations;
    // Verified on the clinician's today, not UTC's.
    expect(after.verified_on).toBe(clinicianToday(app.db, therapistId));
    expect(after.rules).toEqual({ telehealth: 'Consent form on file first.' });
  });
});

describe('the days a listing covers', () => {
  const at = (text: string) => DateTime.fromISO(text, { zone: 'America/Los_Angeles' }).toISO()!;
  beforeEach(() => {
    app.db.prepare('UPDATE therapists SET preferred_timezone = ? WHERE id = ?').run('America/Los_Angeles', therapistId);
    const patient = makePatient(app.db, therapistId, { display_name: 'Ines Alvarez' });
    for (const start of ['2030-03-01T00:00', '2030-03-31T23:30', '2030-04-01T00:10'])
      app.db
        .prepare(
          `INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, status,
             created_at, updated_at) VALUES (?, ?, 'individual', ?, 50, 'scheduled', ?, ?)`,
        )
        .run(therapistId, patient.id, at(start), at(start), at(start));
  });

  it.each([
    [
      'the clinician’s days, both ends kept',
      '?from=2030-03-01&to=2030-03-31',
      200,
      ['2030-03-01T00:00', '2030-03-31T23:30'],
    ],
    ['one day', '?from=2030-04-01&to=2030-04-01', 200, ['2030-04-01T00:10']],
    ['no range: the window around today', '', 200, []],
    ['a date that is not one', '?from=2030-02-30&to=2030-03-31', 400, null],
    ['ends before it starts', '?from=2030-04-01&to=2030-03-01', 400, null],
    ['longer than a listing may be', '?from=2030-01-01&to=2033-01-01', 400, null],
  ])('%s', async (_label, query, status, starts) => {
    const answer = await call('GET', `/agent/appointments${query}`);
    expect(answer.statusCode).toBe(status);
    if (starts) {
      const listed = answer.json() as { scheduled_start: string }[];
      expect(
        listed.map((a) =>
          DateTime.fromISO(a.scheduled_start, { zone: 'America/Los_Angeles' }).toFormat("yyyy-MM-dd'T'HH:mm"),
        ),
      ).toEqual(starts);
    } else expect(answer.json().error).toMatch(/./);
  });
});

describe('demo calendar', () => {
  it('gives each demo clinician weeks of sessions with series across a clock change, misses, cancellations and an overlap', async () => {
    const demo = buildServer(testConfig({ demo: true }));
    try {
      for (const email of ['licensed@demo.nuvo.test', 'trainee@demo.nuvo.test']) {
        const headers = await bearerFor(demo, email);
        const list = (await demo.inject({ method: 'GET', url: '/api/agent/appointments', headers })).json() as {
          status: string;
          scheduled_start: string;
          recurrence_rule: string | null;
        }[];
        const statuses = new Set(list.map((a) => a.status));
        for (const status of ['scheduled', 'completed', 'no_show', 'cancelled', 'requested'])
          expect(statuses).toContain(status);
        const offsets = new Set(
          list.map((a) => DateTime.fromISO(a.scheduled_start).setZone('America/Los_Angeles').offset),
        );
        expect(offsets.size).toBe(2);
        const conflicts = (
          await demo.inject({ method: 'GET', url: '/api/agent/appointments/conflicts', headers })
        ).json().conflicts;
        expect(conflicts.length).toBeGreaterThan(0);
      }
      const trainee = await bearerFor(demo, 'trainee@demo.nuvo.test');
      const unconfirmed = (
        await demo.inject({ method: 'GET', url: '/api/agent/appointments/unconfirmed', headers: trainee })
      ).json();
      expect(unconfirmed.appointments.length).toBeGreaterThan(0);
    } finally {
      await demo.close();
    }
  }, 30_000);
});
