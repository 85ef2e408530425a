import type { FastifyInstance } from 'fastify';
import { DateTime } from 'luxon';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { signPayload, webhookSecretOf } from '../shared/webhookSignature.js';
import { placeInboundCall } from '../standins/telephony/index.js';
import { bearerOf, makeClinician, makePatient, testConfig } from '../testing.js';
import { addMember, openPractice } from '../practice/store.js';
import { complianceCalendar, groupOf } from './compliance.js';
import { lineOf, TELEPHONY_SIGNATURE_HEADER } from './calls.js';
import { addInquiry } from './inquiries.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig());
});
afterEach(() => app.close());

const call = (headers: Record<string, string>, method: 'GET' | 'POST' | 'PATCH', url: string, payload?: object) =>
  app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });

describe('inquiry lifecycle', () => {
  // Each step is taken from the status on the left; a closed inquiry stays closed.
  const steps: [from: string, action: 'take over' | 'archive' | 'decline' | 'accept', expected: number, to: string][] =
    [
      ['new', 'take over', 200, 'contacted'],
      ['new', 'accept', 200, 'accepted'],
      ['new', 'decline', 200, 'declined'],
      ['new', 'archive', 200, 'archived'],
      ['contacted', 'take over', 200, 'contacted'],
      ['contacted', 'accept', 200, 'accepted'],
      ['contacted', 'decline', 200, 'declined'],
      ['accepted', 'decline', 409, 'accepted'],
      ['accepted', 'archive', 409, 'accepted'],
      ['declined', 'take over', 409, 'declined'],
      ['declined', 'accept', 409, 'declined'],
      ['archived', 'accept', 409, 'archived'],
    ];

  it.each(steps)('%s, then %s: %i, %s', async (from, action, expected, to) => {
    const me = makeClinician(app.db);
    const headers = bearerOf(app, me);
    const id = addInquiry(app.db, {
      therapistId: me,
      name: 'Ada Lane',
      contact: 'ada@example.test',
      message: 'Evenings, please.',
    });
    app.db.prepare('UPDATE front_desk_inquiries SET status = ? WHERE id = ?').run(from, id);
    const answer =
      action === 'accept'
        ? await call(headers, 'POST', `/public-profile/booking-requests/${id}/accept`)
        : action === 'decline'
          ? await call(headers, 'POST', `/front-desk/inquiries/${id}/decline`, {})
          : await call(headers, 'PATCH', `/public-profile/booking-requests/${id}`, {
              status: action === 'archive' ? 'archived' : 'contacted',
            });
    expect(answer.statusCode).toBe(expected);
    if (expected === 409) expect(answer.json().error).toMatch(/^This inquiry (was|is)/);
    const row = app.db.prepare('SELECT status, patient_id FROM front_desk_inquiries WHERE id = ?').get(id) as {
      status: string;
      patient_id: number | null;
    };
    expect(row.status).toBe(to);
    // Only an accepted inquiry has a chart, and accepting twice makes no second one.
    const charts = app.db.prepare('SELECT count(*) FROM patients WHERE therapist_id = ?').pluck().get(me);
    expect(charts).toBe(to === 'accepted' && from !== 'accepted' ? 1 : 0);
  });

  it('counts every status under "all", and another clinician sees none of them', async () => {
    const me = makeClinician(app.db);
    const other = makeClinician(app.db);
    for (const name of ['A', 'B']) addInquiry(app.db, { therapistId: me, name, contact: '', message: '' });
    const all = (await call(bearerOf(app, me), 'GET', '/front-desk/inquiries?status=all')).json();
    expect(all.count).toBe(2);
    expect((await call(bearerOf(app, other), 'GET', '/front-desk/inquiries?status=all')).json().count).toBe(0);
    expect((await call(bearerOf(app, me), 'GET', '/front-desk/inquiries?status=bogus')).statusCode).toBe(400);
  });
});

describe('placing an intake with a clinician', () => {
  function practice() {
    const owner = makeClinician(app.db);
    const oregon = makeClinician(app.db);
    const california = makeClinician(app.db);
    app.db.prepare("UPDATE therapists SET practice_state = 'CA' WHERE id IN (?, ?)").run(owner, california);
    app.db.prepare("UPDATE therapists SET practice_state = 'OR' WHERE id = ?").run(oregon);
    const practiceId = openPractice(app.db, owner, 'Test practice');
    addMember(app.db, practiceId, oregon, 'clinician');
    addMember(app.db, practiceId, california, 'clinician');
    return { owner, oregon, california, practiceId };
  }

  it('carries a care request from the queue to a chart in the assignee’s workspace', async () => {
    const { owner, california } = practice();
    const inquiry = addInquiry(app.db, {
      therapistId: owner,
      name: 'Rosa Diaz',
      contact: 'rosa@example.test · (510) 555-0101',
      message: 'Looking for help with sleep.',
      state: 'CA',
    });
    const headers = bearerOf(app, owner);
    const { intakes } = (await call(headers, 'GET', '/practice/intakes')).json();
    const intake = intakes.find((i: { inquiry_id: number }) => i.inquiry_id === inquiry);
    const assigned = await call(headers, 'POST', `/practice/intakes/${intake.id}/assign`, { assigned_to: california });
    expect(assigned.statusCode).toBe(200);
    const chart = app.db
      .prepare('SELECT therapist_id, fields FROM patients WHERE id = ?')
      .get(assigned.json().patient_id) as {
      therapist_id: number;
      fields: string;
    };
    expect(chart.therapist_id).toBe(california);
    expect(JSON.parse(chart.fields)).toMatchObject({ email: 'rosa@example.test', phone: '(510) 555-0101' });
    const row = app.db.prepare('SELECT status, therapist_id FROM front_desk_inquiries WHERE id = ?').get(inquiry);
    expect(row).toEqual({ status: 'accepted', therapist_id: california });
    // The same intake cannot be placed twice.
    const again = await call(headers, 'POST', `/practice/intakes/${intake.id}/assign`, { assigned_to: california });
    expect(again.statusCode).toBe(409);
  });

  it('refuses a clinician not licensed in the prospect’s state unless a reason is given, and logs the override', async () => {
    const { owner, oregon, practiceId } = practice();
    addInquiry(app.db, {
      therapistId: owner,
      name: 'Sam Ito',
      contact: 'sam@example.test',
      message: 'Hi',
      state: 'CA',
    });
    const headers = bearerOf(app, owner);
    const intake = (await call(headers, 'GET', '/practice/intakes')).json().intakes[0];
    const refused = await call(headers, 'POST', `/practice/intakes/${intake.id}/assign`, { assigned_to: oregon });
    expect(refused.statusCode).toBe(409);
    expect(refused.json()).toMatchObject({
      code: 'JURISDICTION_WARNING',
      jurisdiction: { state: 'CA', message: expect.stringContaining('California') },
    });
    expect(app.db.prepare('SELECT count(*) FROM patients WHERE therapist_id = ?').pluck().get(oregon)).toBe(0);
    // An authorization for the state that has already run out does not count either.
    app.db
      .prepare(
        "INSERT INTO jurisdiction_authorizations (therapist_id, state, fields, created_at) VALUES (?, 'CA', ?, ?)",
      )
      .run(oregon, JSON.stringify({ status: 'active', expires_at: '2020-01-01' }), new Date().toISOString());
    expect(
      (await call(headers, 'POST', `/practice/intakes/${intake.id}/assign`, { assigned_to: oregon })).statusCode,
    ).toBe(409);
    const override = await call(headers, 'POST', `/practice/intakes/${intake.id}/assign`, {
      assigned_to: oregon,
      override_reason: 'Client moves to Portland next week; first session after the move.',
    });
    expect(override.statusCode).toBe(200);
    const events = app.db
      .prepare('SELECT event_type, message, status FROM practice_activity WHERE practice_id = ?')
      .all(practiceId) as { event_type: string; message: string; status: string }[];
    expect(events).toContainEqual({
      event_type: 'intake_assigned_override',
      status: 'override',
      message: expect.stringContaining('first session after the move'),
    });
  });

  it('refuses a staff account or a non-member as the assignee', async () => {
    const { owner } = practice();
    const stranger = makeClinician(app.db);
    addInquiry(app.db, { therapistId: owner, name: 'Lee', contact: '', message: '' });
    const headers = bearerOf(app, owner);
    const intake = (await call(headers, 'GET', '/practice/intakes')).json().intakes[0];
    const answer = await call(headers, 'POST', `/practice/intakes/${intake.id}/assign`, { assigned_to: stranger });
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toBe('Pick a clinician who sees clients in this practice.');
  });
});

describe('compliance due dates fall on the clinician’s own day', () => {
  // Los Angeles: 2026-03-10T06:30Z is still 10:30 PM on March 9 there.
  const cases: [label: string, at: string, due: string, group: string, days: number][] = [
    ['due tomorrow in LA though today in UTC', '2026-03-10T06:30:00Z', '2026-03-10', 'due_soon', 1],
    ['due today in LA', '2026-03-10T08:30:00Z', '2026-03-10', 'due_soon', 0],
    ['not yet overdue in LA though past in UTC', '2026-03-11T06:59:00Z', '2026-03-10', 'due_soon', 0],
    ['one day overdue once the LA day is over', '2026-03-11T08:00:00Z', '2026-03-10', 'overdue', -1],
    ['outside the lead time', '2026-03-10T18:00:00Z', '2026-05-01', 'upcoming', 52],
  ];
  it.each(cases)('%s', (_label, at, due, group, days) => {
    const me = makeClinician(app.db);
    app.db.prepare("UPDATE therapists SET preferred_timezone = 'America/Los_Angeles' WHERE id = ?").run(me);
    app.db
      .prepare("INSERT INTO compliance_items (therapist_id, label, due_date, created_at) VALUES (?, 'License', ?, ?)")
      .run(me, due, at);
    const calendar = complianceCalendar(app.db, me, DateTime.fromISO(at)) as {
      groups: Record<string, { days_until_due: number }[]>;
    };
    expect(calendar.groups[group]?.[0]?.days_until_due).toBe(days);
  });

  it('needs a date when none is set', () =>
    expect(groupOf(null, 30, '2026-03-10')).toEqual({ group: 'needs_date', days: null }));

  it('moves a repeating item on by its cadence from the day it was due', async () => {
    const me = makeClinician(app.db);
    const headers = bearerOf(app, me);
    const added = await call(headers, 'POST', '/compliance', {
      label: 'CAQH re-attestation',
      category: 'caqh_attest',
      due_date: '2020-01-01',
      cadence_days: 120,
    });
    const item = added.json().groups.overdue[0];
    const done = (await call(headers, 'POST', `/compliance/${item.id}/complete`)).json();
    expect(done.counts.overdue).toBe(0);
    expect(done.groups.upcoming.concat(done.groups.due_soon)[0].due_date > done.today).toBe(true);
    expect((await call(headers, 'POST', '/compliance', { label: ' ' })).json().error).toBe('Give the item a label.');
  });
});

describe('the telephony stand-in', () => {
  it('leaves a voicemail whose recording plays and whose caller waits in the queue', async () => {
    const me = makeClinician(app.db);
    const placed = await placeInboundCall(app, {
      to: lineOf(me),
      from: '+15105550123',
      callerName: 'Test Caller',
      voicemail: 'Hello, I would like to book a first session. Please call me back.',
    });
    expect(placed.status).toBe(200);
    const headers = bearerOf(app, me);
    const log = (await call(headers, 'GET', '/front-desk/calls?has_voicemail=1')).json();
    expect(log.total).toBe(1);
    expect(log.calls[0]).toMatchObject({ from_number_masked: '+1...0123', has_voicemail: true, has_recording: true });
    const audio = await call(headers, 'GET', `/front-desk/calls/${log.calls[0].id}/recording`);
    expect(audio.headers['content-type']).toBe('audio/wav');
    expect(audio.rawPayload.subarray(0, 4).toString()).toBe('RIFF');
    expect(audio.rawPayload.length).toBeGreaterThan(10_000);
    const queue = (await call(headers, 'GET', '/front-desk/inquiries?status=new')).json();
    expect(queue.inquiries[0]).toMatchObject({ channel: 'phone', name: 'Test Caller', phone: '+15105550123' });
    // Nobody else hears it.
    const other = bearerOf(app, makeClinician(app.db));
    expect((await call(other, 'GET', `/front-desk/calls/${log.calls[0].id}/recording`)).statusCode).toBe(404);
  });

  it('refuses an unsigned callback and a recording address that is not the platform’s', async () => {
    const me = makeClinician(app.db);
    const post = (body: object, sign: boolean) => {
      const raw = JSON.stringify(body);
      return app.inject({
        method: 'POST',
        url: '/api/public/webhooks/telephony',
        headers: {
          'content-type': 'application/json',
          ...(sign ? { [TELEPHONY_SIGNATURE_HEADER]: signPayload(webhookSecretOf(app), raw) } : {}),
        },
        payload: raw,
      });
    };
    const base = { CallSid: 'CA0123456789', From: '+15105550123', To: lineOf(me), CallStatus: 'completed' };
    expect((await post(base, false)).statusCode).toBe(400);
    const elsewhere = await post({ ...base, RecordingUrl: 'http://169.254.169.254/latest/meta-data' }, true);
    expect(elsewhere.statusCode).toBe(400);
    expect(app.db.prepare('SELECT count(*) FROM phone_calls').pluck().get()).toBe(0);
  });
});

describe('the clinician inbox', () => {
  it('reads a thread for risk, drafts a reply the clinician sends, and answers a cancel request on the calendar', async () => {
    const me = makeClinician(app.db);
    const headers = bearerOf(app, me);
    const patient = makePatient(app.db, me, { display_name: 'Mara Quinn' }).id as number;
    const at = (h: number) => new Date(Date.now() - h * 3_600_000).toISOString();
    app.db
      .prepare("INSERT INTO portal_messages (patient_id, sender_type, content, created_at) VALUES (?, 'client', ?, ?)")
      .run(patient, 'I feel hopeless this week and I am not sleeping.', at(2));
    const inbox = (await call(headers, 'GET', '/inbox/messages?limit=100')).json();
    expect(inbox.messages[0]).toMatchObject({
      sender: 'client',
      read_at: null,
      patient: { display_name: 'Mara Quinn' },
    });
    const risk = (await call(headers, 'POST', `/inbox/conversations/${patient}/assist`, { action: 'risk' })).json();
    expect(risk.result).toContain('"hopeless"');
    // The stand-in says what it is.
    expect(risk.result).toContain('no AI model is configured');
    const draft = (await call(headers, 'POST', `/inbox/conversations/${patient}/assist`, { action: 'draft' })).json();
    expect(draft.result).toMatch(/^Hi Mara/);
    expect(
      (await call(headers, 'POST', '/inbox/messages', { patient_id: patient, message: 'Thank you for telling me.' }))
        .statusCode,
    ).toBe(200);
    await call(headers, 'POST', `/inbox/messages/${inbox.messages[0].id}/read`);
    const after = (await call(headers, 'GET', '/inbox/messages')).json().messages;
    expect(after.map((m: { sender: string }) => m.sender)).toEqual(['therapist', 'client']);
    expect(after[1].read_at).not.toBeNull();
    // Someone else's client cannot be read or written to.
    const other = bearerOf(app, makeClinician(app.db));
    expect((await call(other, 'POST', `/inbox/conversations/${patient}/assist`, { action: 'risk' })).statusCode).toBe(
      404,
    );

    const appointment = Number(
      app.db
        .prepare(
          `INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, status, created_at, updated_at)
           VALUES (?, ?, 'individual', ?, 50, 'scheduled', ?, ?)`,
        )
        .run(me, patient, new Date(Date.now() + 86_400_000).toISOString(), at(1), at(1)).lastInsertRowid,
    );
    const request = Number(
      app.db
        .prepare(
          "INSERT INTO portal_appointment_requests (patient_id, appointment_id, request_type, created_at) VALUES (?, ?, 'cancel', ?)",
        )
        .run(patient, appointment, at(1)).lastInsertRowid,
    );
    const counter = await call(headers, 'PATCH', `/inbox/appointment-requests/${request}`, { status: 'countered' });
    expect(counter.statusCode).toBe(400);
    expect(
      (await call(headers, 'PATCH', `/inbox/appointment-requests/${request}`, { status: 'approved' })).statusCode,
    ).toBe(200);
    expect(app.db.prepare('SELECT status FROM appointments WHERE id = ?').pluck().get(appointment)).toBe('cancelled');
    expect(
      (await call(headers, 'PATCH', `/inbox/appointment-requests/${request}`, { status: 'declined' })).statusCode,
    ).toBe(409);
  });
});
