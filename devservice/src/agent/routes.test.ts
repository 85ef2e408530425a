import { DateTime } from 'luxon';
import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startFakeModelServer, type FakeModelServer } from '../ai/testing.js';
import { testRecording } from '../shared/speech.js';
import { updateScheduleProfile } from '../schedule/settings.js';
import { buildServer } from '../server.js';
import { storeSettings } from '../preferences/assistant.js';
import { bearerOf, makeClinician, makePatient, testConfig } from '../testing.js';
import { asksForAgenda } from './agenda.js';

let app: FastifyInstance;
let headers: Record<string, string>;
let therapistId: number;
let maya: number;

beforeEach(() => {
  app = buildServer(testConfig());
  therapistId = makeClinician(app.db);
  headers = bearerOf(app, therapistId);
  maya = makePatient(app.db, therapistId, { display_name: 'Maya Rivera', presenting_concerns: 'Panic attacks' }).id;
});
afterEach(() => app.close());

type Event = Record<string, unknown>;

function eventsOf(body: string): Event[] {
  return body
    .split('\n')
    .filter((line) => line.startsWith('data: ') && line !== 'data: [DONE]')
    .map((line) => JSON.parse(line.slice(6)) as Event);
}

async function chat(message: string, extra: Record<string, unknown> = {}): Promise<Event[]> {
  const response = await app.inject({
    method: 'POST',
    url: '/api/agent/chat',
    headers,
    payload: { message, pageContext: { label: 'Dashboard' }, ...extra },
  });
  expect(response.statusCode).toBe(200);
  expect(response.headers['content-type']).toMatch(/^text\/event-stream/);
  return eventsOf(response.body);
}

const post = (url: string, payload: unknown, extra: Record<string, string> = {}) =>
  app.inject({
    method: 'POST',
    url: `/api${url}`,
    headers: { ...headers, ...extra },
    payload: payload as Record<string, unknown>,
  });

const count = (table: string) =>
  app.db.prepare(`SELECT COUNT(*) FROM ${table} WHERE therapist_id = ?`).pluck().get(therapistId) as number;
const linkCount = () => app.db.prepare('SELECT COUNT(*) FROM assessment_links').pluck().get() as number;

describe('the chat stream', () => {
  it('answers a question in text parts, general-knowledge sources and done', async () => {
    const events = await chat('What helps with sleep hygiene?');
    expect(
      events
        .filter((e) => typeof e.text === 'string')
        .map((e) => e.text)
        .join(''),
    ).toContain('What helps with sleep hygiene?');
    expect(events.at(-2)).toEqual({ type: 'sources', items: [], fromGeneralKnowledge: true });
    expect(events.at(-1)).toEqual({ done: true });
  });

  it('answers through a configured model endpoint', async () => {
    const model: FakeModelServer = await startFakeModelServer();
    try {
      await app.close();
      app = buildServer(testConfig({ aiEndpoint: model.url }));
      therapistId = makeClinician(app.db);
      headers = bearerOf(app, therapistId);
      model.scenario = { kind: 'stream', parts: ['Keep a ', 'steady wake time.'] };
      const events = await chat('Sleep tips?');
      expect(
        events
          .filter((e) => typeof e.text === 'string')
          .map((e) => e.text)
          .join(''),
      ).toBe('Keep a steady wake time.');
      expect(model.requests[0]?.body.messages).toEqual(
        expect.arrayContaining([{ role: 'user', content: 'Sleep tips?' }]),
      );
    } finally {
      await model.close();
    }
  });

  it.each([
    ['a booking for a named client', 'Book Maya Rivera tomorrow at 3pm', 'approval_required'],
    ['an assessment link', 'Send a GAD-7 to Maya', 'approval_required'],
    ['a follow-up', 'Follow up with Maya next week', 'assistant_action'],
    ['a draft letter', 'Draft a letter for Maya to her GP', 'document_ready'],
    ['a booking with no client named', 'Book an appointment for tomorrow', 'clarify'],
    ['a batch of overdue assessments', 'Send PHQ-9 to all overdue clients', 'batch_assessment_picker'],
    ['a note to remember', 'Remember that I write DAP notes', 'memory_saved'],
  ])('proposes %s', async (_name, message, type) => {
    const events = await chat(message);
    expect(events.map((e) => e.type)).toContain(type);
    expect(events.at(-1)).toEqual({ done: true });
  });

  it.each([
    ['What is on my schedule today?', true],
    ["what's on my calendar today", true],
    ['Who am I seeing this afternoon?', true],
    ['How many sessions do I have today?', true],
    ['Book Maya Rivera today at 3pm', false],
    ['Can you schedule Maya today at 4pm?', false],
    ['Schedule Maya for today', false],
    ['Reschedule my 3pm today', false],
  ])('reads %j as a question about the day: %s', (message, agenda) => {
    expect(asksForAgenda(message.toLowerCase())).toBe(agenda);
  });

  it("answers a question about today's schedule with the day's sessions, not a booking", async () => {
    const zone = 'America/Los_Angeles';
    const at = (hour: number) => DateTime.now().setZone(zone).set({ hour, minute: 0, second: 0, millisecond: 0 });
    const insert = app.db.prepare(
      `INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, created_at, updated_at)
       VALUES (?, ?, ?, ?, 50, ?, ?)`,
    );
    const stamp = new Date().toISOString();
    insert.run(therapistId, maya, 'intake', at(9).toUTC().toISO(), stamp, stamp);
    insert.run(therapistId, maya, 'individual', at(9).plus({ days: 2 }).toUTC().toISO(), stamp, stamp);
    const events = await chat('What is on my schedule today?');
    expect(events.map((e) => e.type)).not.toContain('clarify');
    const text = events.map((e) => (typeof e.text === 'string' ? e.text : '')).join('');
    expect(text).toContain('you have 1 session');
    expect(text).toContain('9:00 AM Maya Rivera (intake)');
  });

  it('asks which client when a first name fits two', async () => {
    makePatient(app.db, therapistId, { display_name: 'Maya Chen' });
    const events = await chat('Book Maya on Friday');
    const chooser = events.find((e) => e.type === 'disambiguate');
    expect(chooser).toMatchObject({ name: 'Maya', originalMessage: 'Book Maya on Friday' });
    expect((chooser?.options as unknown[]).length).toBe(2);
    // Sent again with the client picked, it proposes the booking.
    const again = await chat('Book Maya on Friday', { contextType: 'patient', contextId: maya });
    expect(again.find((e) => e.type === 'approval_required')).toMatchObject({ title: 'Book Maya Rivera' });
  });

  it.each([
    ['another surname after the first name', 'Book Maya Dubois tomorrow at 3pm', null],
    ['the right surname', 'Book Maya Rivera on Friday', 'Book Maya Rivera'],
    ['a weekday after the first name', 'Book Maya Friday at 3pm', 'Book Maya Rivera'],
    ['a measure after the first name', 'Send Maya GAD-7 today', 'Send GAD-7 to Maya Rivera'],
  ])('reads a first name with %s', async (_name, message, title) => {
    const events = await chat(message);
    const proposal = events.find((e) => e.type === 'approval_required');
    if (title === null) expect(proposal).toBeUndefined();
    else expect(proposal).toMatchObject({ title });
  });

  it.each([
    ['an empty message', { message: '' }, 400, 'Enter a message first.'],
    ['a message too long', { message: 'x'.repeat(8001) }, 400, '"message" is too long.'],
    [
      "another clinician's chart as context",
      { message: 'hi', contextType: 'patient', contextId: 999999 },
      404,
      undefined,
    ],
  ])('refuses %s', async (_name, payload, status, error) => {
    const response = await post('/agent/chat', payload);
    expect(response.statusCode).toBe(status);
    if (error) expect(response.json().error).toBe(error);
  });

  it('needs a signed-in clinician', async () => {
    const response = await app.inject({ method: 'POST', url: '/api/agent/chat', payload: { message: 'hi' } });
    expect(response.statusCode).toBe(401);
  });
});

const PNG = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489', 'hex');
const JPEG = Buffer.from('ffd8ffe000104a46494600010100000100010000', 'hex');
const dataUrl = (type: string, bytes: Buffer) => `data:${type};base64,${bytes.toString('base64')}`;
const image = (type = 'image/png', bytes = PNG) => ({ mimeType: type, dataUrl: dataUrl(type, bytes) });

describe('image attachments', () => {
  it('acknowledges what arrived without claiming to see it, and keeps the rest of the reply', async () => {
    const events = await chat('Book Maya Rivera tomorrow at 3pm', {
      imageAttachments: [image(), image('image/jpeg', JPEG)],
    });
    expect(events[0]?.text).toMatch(/^I received 2 images \(PNG, JPEG\)\. I can't view images here/);
    expect(events.find((e) => e.type === 'approval_required')).toMatchObject({ title: 'Book Maya Rivera' });
  });

  it('keeps nothing of the pictures, in the database or the log, taken or refused', async () => {
    const lines: string[] = [];
    const logged = buildServer(testConfig({ logLevel: 'info' }), {
      logStream: { write: (line) => void lines.push(line) },
    });
    try {
      const id = makeClinician(logged.db);
      const auth = bearerOf(logged, id);
      const send = (imageAttachments: unknown[]) =>
        logged.inject({
          method: 'POST',
          url: '/api/agent/chat',
          headers: auth,
          payload: { message: 'What is in this?', imageAttachments },
        });
      expect((await send([image()])).statusCode).toBe(200);
      expect((await send([image('image/gif', PNG)])).statusCode).toBe(400);
      const needle = PNG.toString('base64').slice(0, 16);
      expect(lines.join('\n')).toContain('"method":"POST"');
      expect(lines.join('\n')).not.toContain(needle);
      const tables = logged.db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'").pluck().all() as string[];
      for (const table of tables)
        expect(JSON.stringify(logged.db.prepare(`SELECT * FROM "${table}"`).all())).not.toContain(needle);
    } finally {
      await logged.close();
    }
  });

  it.each([
    ['not a list', { mimeType: 'image/png' }, '"imageAttachments" must be a list.'],
    ['four images', [image(), image(), image(), image()], 'Attach at most 3 images to one message.'],
    [
      'a PDF',
      [{ mimeType: 'application/pdf', dataUrl: dataUrl('application/pdf', Buffer.from('%PDF-1.4')) }],
      'Image 1 is not a PNG, JPEG, GIF, WebP or HEIC image.',
    ],
    [
      'a PNG label on other bytes',
      [image(), image('image/png', Buffer.from('<svg onload=alert(1)>'))],
      'Image 2 is not a PNG, JPEG, GIF, WebP or HEIC image.',
    ],
    [
      'a label that disagrees with its data URL',
      [{ mimeType: 'image/png', dataUrl: dataUrl('image/jpeg', JPEG) }],
      'Image 1 could not be read.',
    ],
    [
      'a link instead of data',
      [{ mimeType: 'image/png', dataUrl: 'https://example.com/a.png' }],
      'Image 1 could not be read.',
    ],
    [
      'an empty image',
      [{ mimeType: 'image/png', dataUrl: 'data:image/png;base64,' }],
      'Image 1 is not a PNG, JPEG, GIF, WebP or HEIC image.',
    ],
    [
      'an image over 8 MB',
      [image('image/jpeg', Buffer.concat([JPEG, Buffer.alloc(8 * 1024 * 1024)]))],
      'Image is too large. Please use an image under 8 MB.',
    ],
  ])('refuses %s with a sentence', async (_name, imageAttachments, error) => {
    const response = await post('/agent/chat', { message: 'Look', imageAttachments });
    expect(response.statusCode).toBe(400);
    expect(response.json().error).toBe(error);
  });

  it('takes an image of exactly 8 MB', async () => {
    const bytes = Buffer.concat([JPEG, Buffer.alloc(8 * 1024 * 1024 - JPEG.length)]);
    const events = await chat('Look', { imageAttachments: [image('image/jpeg', bytes)] });
    expect(events[0]?.text).toMatch(/^I received 1 image \(JPEG\)/);
  });
});

describe('dictation into the composer', () => {
  const boundary = '----nuvo-agent-dictation';
  const form = (bytes: Buffer, type = 'audio/wav', field = 'audio') =>
    Buffer.concat([
      Buffer.from(
        `--${boundary}\r\nContent-Disposition: form-data; name="${field}"; filename="recording.wav"\r\nContent-Type: ${type}\r\n\r\n`,
      ),
      bytes,
      Buffer.from(`\r\n--${boundary}--\r\n`),
    ]);
  const dictate = (payload: Buffer, auth = headers) =>
    app.inject({
      method: 'POST',
      url: '/api/agent/transcribe',
      headers: { ...auth, 'content-type': `multipart/form-data; boundary=${boundary}` },
      payload,
    });

  it('answers a recording with its words', async () => {
    const response = await dictate(form(testRecording()));
    expect(response.statusCode).toBe(200);
    expect(response.json().text).toMatch(/^Client reported sleeping better this week/);
  });

  it.each([
    [
      'an unknown recording without a speech service',
      form(Buffer.from('other speech')),
      503,
      'Dictation needs a speech service, which is not set up here. Type your message instead.',
    ],
    ['an empty recording', form(Buffer.alloc(0)), 400, 'No audio was captured. Try again.'],
    ['a picture sent as the recording', form(Buffer.from('GIF89a'), 'image/gif'), 400, 'Send the recording as audio.'],
    [
      'a form without the recording',
      form(testRecording(), 'audio/wav', 'other'),
      400,
      'No audio was captured. Try again.',
    ],
  ])('refuses %s with a sentence', async (_name, payload, status, error) => {
    const response = await dictate(payload);
    expect(response.statusCode).toBe(status);
    expect(response.json().error).toBe(error);
  });

  it('needs a signed-in clinician', async () => {
    expect((await dictate(form(testRecording()), {})).statusCode).toBe(401);
  });
});

describe('a booking names one time, on the schedule’s clock', () => {
  it.each([
    [
      'the schedule’s own zone over the profile’s',
      'America/Los_Angeles',
      'America/New_York',
      'America/New_York',
      /E[SD]T/,
    ],
    ['the profile’s zone when the schedule has none', 'Asia/Tokyo', null, 'Asia/Tokyo', /GMT\+9/],
    ['UTC when neither has one', null, null, 'UTC', /UTC/],
  ])('%s', async (_name, profileZone, scheduleZone, zone, named) => {
    app.db.prepare('UPDATE therapists SET preferred_timezone = ? WHERE id = ?').run(profileZone, therapistId);
    if (scheduleZone) updateScheduleProfile(app.db, therapistId, { time_zone: scheduleZone });
    const events = await chat('Book Maya Rivera tomorrow at 3pm');
    const text = events.map((e) => (typeof e.text === 'string' ? e.text : '')).join('');
    const approval = events.find((e) => e.type === 'approval_required') as {
      actionId: string;
      preview: string;
      appointment: { scheduledStart: string; timeZone: string };
    };
    const at = new RegExp(`at 3:00 PM ${named.source}`);
    expect(text).toMatch(at);
    expect(approval.preview).toMatch(at);
    expect(approval.appointment.timeZone).toBe(zone);
    const start = new Date(approval.appointment.scheduledStart);
    expect(start.toLocaleString('en-US', { timeZone: zone, hour: 'numeric', minute: '2-digit' })).toMatch(/^3:00\sPM$/);

    const confirmed = (await post('/agent/confirm', { actionId: approval.actionId, approved: true })).json();
    expect(confirmed.appointment.time_zone).toBe(zone);
    expect(Date.parse(confirmed.appointment.scheduled_start as string)).toBe(start.getTime());
  });
});

describe('approvals apply exactly once', () => {
  async function proposedBooking(): Promise<string> {
    const approval = (await chat('Book Maya Rivera tomorrow at 3pm')).find((e) => e.type === 'approval_required');
    return approval?.actionId as string;
  }

  it('books the appointment on approval, and nothing before', async () => {
    const actionId = await proposedBooking();
    expect(count('appointments')).toBe(0);
    const response = await post('/agent/confirm', { actionId, approved: true });
    expect(response.statusCode).toBe(200);
    expect(response.json().appointment).toMatchObject({ display_name: 'Maya Rivera', appointment_type: 'individual' });
    expect(count('appointments')).toBe(1);
  });

  it.each([
    ['a second press', async (actionId: string) => post('/agent/confirm', { actionId, approved: true })],
    [
      'a retry with the same key',
      async (actionId: string) =>
        post('/agent/confirm', { actionId, approved: true }, { 'idempotency-key': `confirm-${actionId}` }),
    ],
    [
      'two presses at once',
      async (actionId: string) =>
        (
          await Promise.all([
            post('/agent/confirm', { actionId, approved: true }),
            post('/agent/confirm', { actionId, approved: true }),
          ])
        )[1],
    ],
  ])('%s applies nothing new and answers the first result', async (_name, again) => {
    const actionId = await proposedBooking();
    const first = await post(
      '/agent/confirm',
      { actionId, approved: true },
      { 'idempotency-key': `confirm-${actionId}` },
    );
    const second = await again(actionId);
    expect(second.statusCode).toBe(200);
    expect(second.json().appointment).toEqual(first.json().appointment);
    expect(count('appointments')).toBe(1);
  });

  it('an overlap is asked about, leaves the proposal open, and books only with "Book anyway"', async () => {
    const first = await proposedBooking();
    await post('/agent/confirm', { actionId: first, approved: true });
    const second = await proposedBooking();
    const key = { 'idempotency-key': `confirm-${second}` };
    const refused = await post('/agent/confirm', { actionId: second, approved: true }, key);
    expect(refused.statusCode).toBe(409);
    expect(refused.json()).toMatchObject({ code: 'APPOINTMENT_CONFLICT', conflicts: [expect.any(Object)] });
    expect(count('appointments')).toBe(1);
    const forced = await post('/agent/confirm', { actionId: second, approved: true, force: true }, key);
    expect(forced.statusCode).toBe(200);
    expect(count('appointments')).toBe(2);
  });

  it('a cancelled action cannot be approved later', async () => {
    const actionId = await proposedBooking();
    expect((await post('/agent/confirm', { actionId, approved: false })).json()).toMatchObject({ status: 'rejected' });
    const late = await post('/agent/confirm', { actionId, approved: true });
    expect(late.statusCode).toBe(409);
    expect(count('appointments')).toBe(0);
  });

  it("another clinician's action is not found", async () => {
    const actionId = await proposedBooking();
    const other = bearerOf(app, makeClinician(app.db));
    const response = await app.inject({
      method: 'POST',
      url: '/api/agent/confirm',
      headers: other,
      payload: { actionId, approved: true },
    });
    expect(response.statusCode).toBe(404);
    expect(count('appointments')).toBe(0);
  });

  it('sends an assessment link once', async () => {
    const approval = (await chat('Send a PHQ-9 to Maya')).find((e) => e.type === 'approval_required');
    const payload = { actionId: approval?.actionId, approved: true };
    await post('/agent/confirm', payload);
    await post('/agent/confirm', payload);
    expect(linkCount()).toBe(1);
  });

  it("sends a batch to the chosen clients once, and only to the clinician's own", async () => {
    const other = makePatient(app.db, therapistId, { display_name: 'Jon Park' }).id;
    const picker = (await chat('Send PHQ-9 to all overdue clients')).find((e) => e.type === 'batch_assessment_picker');
    const body = {
      actionId: picker?.actionId,
      selectedPatientIds: [maya, other],
      assessmentType: 'PHQ-9',
      spreadOption: 'now',
    };
    expect((await post('/agent/batch-assessments-confirm', body)).json()).toMatchObject({ sent: 2 });
    expect((await post('/agent/batch-assessments-confirm', body)).json()).toMatchObject({ sent: 2, replayed: true });
    expect(linkCount()).toBe(2);
    const stranger = makePatient(app.db, makeClinician(app.db)).id;
    const picker2 = (await chat('Send GAD-7 to all overdue clients')).find((e) => e.type === 'batch_assessment_picker');
    const refused = await post('/agent/batch-assessments-confirm', {
      ...body,
      actionId: picker2?.actionId,
      selectedPatientIds: [stranger],
    });
    expect(refused.statusCode).toBe(404);
    expect(linkCount()).toBe(2);
  });

  it.each([
    [{ approved: true }, '"actionId" is missing.'],
    [{ actionId: 'act_x', approved: 'yes' }, '"approved" must be true or false.'],
  ])('refuses %j', async (payload, error) => {
    const response = await post('/agent/confirm', payload);
    expect(response.statusCode).toBe(400);
    expect(response.json().error).toBe(error);
  });
});

describe('follow-up tasks', () => {
  it('adds one task per key, however often it is sent', async () => {
    const body = {
      description: 'Call Maya about the referral',
      scheduledFor: '2026-04-02',
      clientId: maya,
      taskType: 'follow_up',
    };
    const key = { 'idempotency-key': 'fu_123' };
    expect((await post('/assistant/actions/follow-up-task', body, key)).statusCode).toBe(201);
    expect((await post('/assistant/actions/follow-up-task', body, key)).headers['idempotent-replayed']).toBe('true');
    expect(count('agent_follow_up_tasks')).toBe(1);
  });

  it.each([
    [{ description: '' }, 400],
    [{ description: 'x', scheduledFor: '2026-02-30' }, 400],
    [{ description: 'x', clientId: 999999 }, 404],
  ])('refuses %j', async (payload, status) => {
    expect((await post('/assistant/actions/follow-up-task', payload)).statusCode).toBe(status);
  });
});

describe('memory', () => {
  const overview = async () => (await app.inject({ method: 'GET', url: '/api/memory/overview', headers })).json();

  it('remembers a client note and undo removes it when there was none before', async () => {
    const notice = (await chat('Remember that Maya prefers morning sessions')).find((e) => e.type === 'memory_saved');
    expect(notice).toMatchObject({ scope: 'patient', patientId: maya, priorMemoryMd: null, client: 'Maya Rivera' });
    expect((await overview()).patients).toHaveLength(1);
    const undo = await app.inject({ method: 'DELETE', url: `/api/memory/patient/${maya}`, headers });
    expect(undo.statusCode).toBe(200);
    expect((await overview()).patients).toHaveLength(0);
  });

  it('an update carries the earlier text, and putting it back restores it', async () => {
    await app.inject({
      method: 'PUT',
      url: '/api/memory/therapist',
      headers,
      payload: { memory_md: '- Writes SOAP notes' },
    });
    const notice = (await chat('Remember that I see clients on Saturdays')).find((e) => e.type === 'memory_updated');
    expect(notice).toMatchObject({ scope: 'therapist', priorMemoryMd: '- Writes SOAP notes' });
    expect((await overview()).therapist.memory_md).toBe('- Writes SOAP notes\n- I see clients on Saturdays');
    await app.inject({
      method: 'PUT',
      url: '/api/memory/therapist',
      headers,
      payload: { memory_md: notice?.priorMemoryMd },
    });
    expect((await overview()).therapist.memory_md).toBe('- Writes SOAP notes');
  });

  it('keeps nothing while memory is switched off', async () => {
    await post('/settings', { key: 'ai_memory_enabled', value: false });
    const events = await chat('Remember that I write DAP notes');
    expect(events.some((e) => String(e.type).startsWith('memory_'))).toBe(false);
    expect((await overview()).therapist).toBeNull();
  });

  it.each([
    ['PUT', `memory`, { memory_md: '- Prefers mornings' }],
    ['POST', `memory/refresh`, undefined],
  ] as const)(
    'refuses %s of a client memory while memory is off, and lets a forget through',
    async (method, path, payload) => {
      await post('/settings', { key: 'ai_memory_enabled', value: false });
      const url = `/api/${path.replace('memory', `memory/patient/${maya}`)}`;
      const refused = await app.inject({ method, url, headers, ...(payload ? { payload } : {}) });
      expect(refused.statusCode).toBe(409);
      expect(refused.json()).toMatchObject({
        code: 'memory_disabled',
        error: 'Memory is turned off. Turn on long-term memory in Settings to use it.',
      });
      expect((await overview()).patients).toHaveLength(0);
      expect((await app.inject({ method: 'DELETE', url: `/api/memory/patient/${maya}`, headers })).statusCode).toBe(
        200,
      );

      await post('/settings', { key: 'ai_memory_enabled', value: true });
      expect((await app.inject({ method, url, headers, ...(payload ? { payload } : {}) })).statusCode).toBe(200);
    },
  );

  it("cannot touch another clinician's client", async () => {
    const stranger = makePatient(app.db, makeClinician(app.db)).id;
    const response = await app.inject({
      method: 'PUT',
      url: `/api/memory/patient/${stranger}`,
      headers,
      payload: { memory_md: 'x' },
    });
    expect(response.statusCode).toBe(404);
  });
});

describe('drafts, background tasks and the first interview', () => {
  it('serves a drafted document as a PDF to its clinician only', async () => {
    const ready = (await chat('Draft a letter for Maya to her GP')).find((e) => e.type === 'document_ready');
    const url = `/api${String(ready?.downloadUrl)}`;
    const file = await app.inject({ method: 'GET', url, headers });
    expect(file.statusCode).toBe(200);
    expect(file.headers['content-type']).toBe('application/pdf');
    expect(file.rawPayload.subarray(0, 5).toString()).toBe('%PDF-');
    const other = await app.inject({ method: 'GET', url, headers: bearerOf(app, makeClinician(app.db)) });
    expect(other.statusCode).toBe(404);
  });

  it.each([
    ['with patient context allowed', null, 'Presenting concerns: Panic attacks'],
    ['with patient context turned off', ['history', 'documents'], 'Chart details left out'],
  ])('drafts a letter %s', async (_, permissions, expected) => {
    if (permissions) storeSettings(app.db, therapistId, { assistant_permissions: permissions });
    const ready = (await chat('Draft a letter for Maya to her GP')).find((e) => e.type === 'document_ready');
    expect(ready).toBeDefined();
    const body = app.db.prepare('SELECT body FROM agent_artifacts ORDER BY id DESC LIMIT 1').pluck().get() as string;
    expect(body).toContain(expected);
    expect(body.includes('Panic attacks')).toBe(permissions === null);
  });

  it('queues a background task with a title', async () => {
    const response = await post('/agent/tasks', {
      prompt: 'Summarize my caseload trends this quarter',
      context: { surface: 'dashboard' },
    });
    expect(response.statusCode).toBe(201);
    expect(response.json()).toMatchObject({ title: 'Summarize my caseload trends this quarter', status: 'queued' });
    const batch = await post('/agent/tasks', {
      directAction: { type: 'batch_assessments', params: { selectedPatientIds: [maya], assessmentType: 'PHQ-9' } },
      context: {},
    });
    expect(batch.json().title).toBe('Send PHQ-9 to 1 client');
  });

  it('walks the interview and marks it done once the profile is saved', async () => {
    const state = async () =>
      (await app.inject({ method: 'GET', url: '/api/assistant/state?surface=nuvo_chat', headers })).json();
    expect((await state()).account.onboarding.completed).toBe(false);
    const saved = await post('/onboarding/progress', { stage: 'identity', response: 'Lee, LMFT, adults' });
    expect(saved.json().answers).toEqual([
      { stage: 'identity', response: 'Lee, LMFT, adults', title: 'First, how should I know you?' },
    ]);
    expect((await post('/onboarding/progress', { stage: 'nope', response: 'x' })).statusCode).toBe(400);
    expect((await post('/onboarding/soul', { response: 'Step 1: ...' })).json().message).toBe(
      'Saved. Ready when you are.',
    );
    expect((await state()).account.onboarding.completed).toBe(true);
  });
});
