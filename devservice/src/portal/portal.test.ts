import { beforeEach, describe, expect, it } from 'vitest';
import { DEMO_CLIENT_EMAIL } from '../auth/seed.js';
import { DEFAULT_DEMO_ACCOUNTS } from '../config.js';
import { bearerFor, DESKTOP, makePatient, testServer } from '../testing.js';
import { linkChart } from './charts.js';

const server = testServer({ demo: true });
type Headers = Record<string, string>;
let casey: Headers;
let charts: Record<'self' | 'child' | 'couple' | 'stranger', number>;

const as = (chart: number): Headers => ({ ...casey, 'x-nuvo-active-patient': String(chart) });
const PDF = Buffer.from('%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n');

function multipart(name: string, bytes: Buffer, type = 'application/pdf') {
  const boundary = '----portal-test';
  const body = Buffer.concat([
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="document_label"\r\n\r\n${name}\r\n`),
    Buffer.from(
      `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${name}"\r\nContent-Type: ${type}\r\n\r\n`,
    ),
    bytes,
    Buffer.from(`\r\n--${boundary}--\r\n`),
  ]);
  return { payload: body, headers: { 'content-type': `multipart/form-data; boundary=${boundary}` } };
}

const upload = (headers: Headers, name: string, bytes: Buffer, type?: string) => {
  const form = multipart(name, bytes, type);
  return server.app.inject({
    method: 'POST',
    url: '/api/client-portal/documents',
    headers: { ...headers, ...form.headers },
    payload: form.payload,
  });
};

beforeEach(async () => {
  const { app } = server;
  const login = await app.inject({
    method: 'POST',
    url: '/api/client-auth/login',
    headers: DESKTOP,
    payload: { email: DEMO_CLIENT_EMAIL, password: DEFAULT_DEMO_ACCOUNTS.clientPassword },
  });
  casey = { ...DESKTOP, authorization: `Bearer ${login.json().token as string}` };
  const accountId = app.db
    .prepare('SELECT id FROM client_accounts WHERE email = ?')
    .pluck()
    .get(DEMO_CLIENT_EMAIL) as number;
  const therapist = app.db
    .prepare("SELECT id FROM therapists WHERE email = 'licensed@demo.nuvo.test'")
    .pluck()
    .get() as number;
  const partner = Number(
    app.db
      .prepare(
        "INSERT INTO client_accounts (email, password_hash, full_name, created_at) VALUES ('sam@example.test', 'x', 'Sam', '')",
      )
      .run().lastInsertRowid,
  );
  const self = app.db
    .prepare('SELECT patient_id FROM client_portal_charts WHERE account_id = ? AND is_home = 1')
    .pluck()
    .get(accountId) as number;
  const child = makePatient(app.db, therapist, { display_name: 'Robin Client' }).id;
  const couple = makePatient(app.db, therapist, { display_name: 'Casey & Sam', client_type: 'couple' }).id;
  const stranger = makePatient(app.db, therapist, { display_name: 'Someone Else' }).id;
  linkChart(app.db, accountId, child, false);
  linkChart(app.db, accountId, couple, false);
  linkChart(app.db, partner, couple, true);
  linkChart(app.db, partner, stranger, false);
  charts = { self, child, couple, stranger };
});

const ROUTES: [string, string, object?][] = [
  ['GET', '/client-portal/home'],
  ['GET', '/client-portal/charts'],
  ['GET', '/client-portal/badges'],
  ['GET', '/client-portal/messages'],
  ['POST', '/client-portal/messages', { content: 'Hello' }],
  ['GET', '/client-portal/documents'],
  ['GET', '/client-portal/appointments'],
  ['GET', '/client-portal/availability'],
  ['POST', '/client-portal/mood', { score: 4 }],
  ['GET', '/client-portal/settings'],
  ['GET', '/client-portal/activity'],
  ['GET', '/client-portal/safety-plan'],
  ['GET', '/client-portal/homework'],
  ['GET', '/client-portal/billing'],
  ['GET', '/client-portal/receipts'],
  ['GET', '/client-portal/assessments'],
];

describe('every portal call acts only for a chart the account was given', () => {
  it.each(ROUTES)('%s %s', async (method, url, payload) => {
    for (const which of ['self', 'child', 'couple'] as const) {
      const answer = await server.call(as(charts[which]), method as 'GET', url, payload);
      expect(answer.statusCode, `${which}: ${answer.body}`).toBe(200);
    }
    const refused = await server.call(as(charts.stranger), method as 'GET', url, payload);
    expect(refused.statusCode).toBe(404);
    expect(refused.body).not.toContain('Someone Else');
  });

  it('keeps each chart’s messages to that chart, and a couple’s shared chart to both partners', async () => {
    await server.call(as(charts.child), 'POST', '/client-portal/messages', { content: 'About Robin' });
    await server.call(as(charts.couple), 'POST', '/client-portal/messages', { content: 'About us' });
    const read = async (headers: Headers) =>
      (
        (await server.call(headers, 'GET', '/client-portal/messages')).json() as { messages: { content: string }[] }
      ).messages.map((m) => m.content);
    expect(await read(as(charts.self))).toEqual([]);
    expect(await read(as(charts.child))).toEqual(['About Robin']);
    const login = await server.app.inject({
      method: 'POST',
      url: '/api/client-auth/login',
      headers: DESKTOP,
      payload: { email: 'sam@example.test', password: 'x' },
    });
    expect(login.statusCode).toBe(401);
    const lena = await bearerFor(server.app, 'licensed@demo.nuvo.test');
    const preview = (await server.call(lena, 'GET', `/patients/${charts.couple}/client-portal/preview`)).json() as {
      messages: { content: string }[];
    };
    expect(preview.messages.map((m) => m.content)).toEqual(['About us']);
  });
});

describe('what a client sends', () => {
  it('an attachment is kept by its bytes and served only as a download', async () => {
    const sent = await upload(casey, 'insurance card.pdf', PDF);
    expect(sent.statusCode, sent.body).toBe(200);
    const documentId = (sent.json() as { document: { id: number; mime_type: string } }).document.id;
    const message = await server.call(casey, 'POST', '/client-portal/messages', {
      content: '<b>card</b> attached',
      document_id: documentId,
    });
    expect(message.json()).toMatchObject({ message: { content: '<b>card</b> attached', attachment_id: documentId } });
    const lena = await bearerFor(server.app, 'licensed@demo.nuvo.test');
    const file = await server.call(lena, 'GET', `/patients/${charts.self}/portal-documents/${documentId}/file`);
    expect(file.headers['content-type']).toBe('application/pdf');
    expect(file.headers['content-disposition']).toMatch(/^attachment;/);
    expect(file.headers['x-content-type-options']).toBe('nosniff');
  });

  it.each([
    ['a page posing as a PDF', Buffer.from('<html><script>alert(1)</script></html>'), 'application/pdf'],
    ['a script', Buffer.from('console.log(1)'), 'image/png'],
  ])('refuses %s with a sentence and stores nothing', async (_name, bytes, type) => {
    const answer = await upload(casey, 'x.pdf', bytes, type);
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toMatch(/Upload a PDF or a photo/);
    expect(server.app.db.prepare('SELECT count(*) FROM portal_documents').pluck().get()).toBe(0);
  });

  it('cannot attach another chart’s file to a message', async () => {
    const sent = await upload(as(charts.child), 'robin.pdf', PDF);
    const documentId = (sent.json() as { document: { id: number } }).document.id;
    const answer = await server.call(casey, 'POST', '/client-portal/messages', {
      content: 'x',
      document_id: documentId,
    });
    expect(answer.statusCode).toBe(400);
  });

  it('a message that speaks of self-harm reaches the clinician flagged and answers where to get help now', async () => {
    const answer = await server.call(casey, 'POST', '/client-portal/messages', {
      content: 'Some nights I want to die.',
    });
    expect(answer.json()).toMatchObject({ safety_guidance: expect.stringContaining('988') });
    const lena = await bearerFor(server.app, 'licensed@demo.nuvo.test');
    const overview = (await server.call(lena, 'GET', '/portal/overview')).json() as { flagged_messages: unknown[] };
    expect(overview.flagged_messages).toHaveLength(1);
  });
});

describe('appointment requests', () => {
  it('one pending request per appointment, and only an offered time can be booked', async () => {
    const at = new Date(Date.now() + 3 * 86_400_000).toISOString();
    const therapist = server.app.db
      .prepare('SELECT therapist_id FROM patients WHERE id = ?')
      .pluck()
      .get(charts.self) as number;
    const id = Number(
      server.app.db
        .prepare(
          "INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, created_at, updated_at) VALUES (?, ?, 'session', ?, 50, ?, ?)",
        )
        .run(therapist, charts.self, at, at, at).lastInsertRowid,
    );
    const ask = () =>
      server.call(casey, 'POST', `/client-portal/appointments/${id}/request`, {
        request_type: 'reschedule',
        message: 'Client requested a schedule change.',
      });
    expect((await ask()).statusCode).toBe(200);
    expect((await ask()).statusCode).toBe(409);
    expect(
      (
        await server.call(as(charts.child), 'POST', `/client-portal/appointments/${id}/request`, {
          request_type: 'cancel',
        })
      ).statusCode,
    ).toBe(404);
    expect(
      (await server.call(casey, 'POST', '/client-portal/appointments/book', { slot_start: '2030-01-01T03:00:00.000Z' }))
        .statusCode,
    ).toBe(409);
    const slots = (await server.call(casey, 'GET', '/client-portal/availability')).json() as {
      slots: { start: string }[];
    };
    const booked = await server.call(casey, 'POST', '/client-portal/appointments/book', {
      slot_start: slots.slots[0]?.start,
    });
    expect(booked.json()).toMatchObject({ status: 'requested' });
  });

  it('the home checklist notes the appointments page once it has been opened, and only once', async () => {
    const checklist = async () =>
      ((await server.call(casey, 'GET', '/client-portal/home')).json() as { checklist: Record<string, boolean> })
        .checklist;
    expect((await checklist()).viewed_next_appointment).toBe(false);
    await server.call(casey, 'GET', '/client-portal/appointments');
    await server.call(casey, 'GET', '/client-portal/appointments');
    expect((await checklist()).viewed_next_appointment).toBe(true);
    const activity = (await server.call(casey, 'GET', '/client-portal/activity')).json() as {
      activity: { action: string }[];
    };
    expect(activity.activity.filter((a) => a.action === 'Viewed appointments')).toHaveLength(1);
  });
});
