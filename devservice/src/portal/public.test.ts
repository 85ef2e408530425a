import { describe, expect, it } from 'vitest';
import { bearerFor, DESKTOP, testServer } from '../testing.js';
import { CHECKIN_CALLS_PER_HOUR } from '../assessments/routes.js';
import { REQUESTS_PER_HOUR } from './careRequests.js';

const server = testServer({ demo: true });
const visitor = { origin: 'http://localhost:80' };
const request = (payload: object, ip = '203.0.113.7') =>
  server.app.inject({
    method: 'POST',
    url: '/api/public/profile/lena-ortiz/request',
    headers: visitor,
    payload,
    remoteAddress: ip,
  });
const CARE = {
  name: 'Morgan Lee',
  email: 'morgan@example.test',
  reason_text: 'Panic attacks at work since the spring.',
  prospect_state: 'OR',
  prospect_age_band: 'adult',
  ai_consent: true,
  intake_answers: { main_concern: 'anxiety', topics: ['Anxiety', 'Work or school'], modality: 'telehealth' },
};
const queue = () =>
  server.app.db
    .prepare('SELECT name, contact, message, status FROM front_desk_inquiries WHERE name = ?')
    .all('Morgan Lee');

describe('the directory and booking pages', () => {
  it('list only pages that are switched on and listed, and filter by text, plan and state', async () => {
    const find = async (query: string) =>
      (
        (await server.call(visitor, 'GET', `/public/directory${query}`)).json() as { clinicians: { slug: string }[] }
      ).clinicians.map((c) => c.slug);
    expect(await find('')).toEqual(['amir-haddad', 'lena-ortiz']);
    expect(await find('?q=couples')).toEqual(['amir-haddad']);
    expect(await find('?payer=cigna&state=WA')).toEqual(['lena-ortiz']);
    const lena = await bearerFor(server.app, 'licensed@demo.nuvo.test');
    await server.call(lena, 'PUT', '/public-profile', { listed_in_directory: false });
    expect(await find('')).toEqual(['amir-haddad']);
    await server.call(lena, 'PUT', '/public-profile', { enabled: false });
    expect((await server.call(visitor, 'GET', '/public/profile/lena-ortiz')).statusCode).toBe(404);
  });

  it('a care request lands in the clinician’s front-desk queue as text, with one notice mail', async () => {
    const mails = server.app.outbox.messages.length;
    const sent = await request({ ...CARE, reason_text: '<script>alert(1)</script> panic' });
    expect(sent.statusCode, sent.body).toBe(200);
    expect(sent.json()).toMatchObject({ booking_request_id: expect.any(Number), crisis_resources: expect.any(Array) });
    expect(queue()).toEqual([
      expect.objectContaining({
        contact: 'morgan@example.test',
        status: 'new',
        message: expect.stringContaining('<script>'),
      }),
    ]);
    const lena = await bearerFor(server.app, 'licensed@demo.nuvo.test');
    const inbox = (await server.call(lena, 'GET', '/front-desk/inquiries?status=new')).json() as {
      inquiries: { name: string }[];
    };
    expect(inbox.inquiries.map((i) => i.name)).toContain('Morgan Lee');
    expect(server.app.outbox.messages.length).toBe(mails + 1);
    expect(server.app.outbox.messages.at(-1)?.text).not.toContain('panic');
  });

  it.each([
    ['a name past its limit', { name: 'x'.repeat(121) }, /too long/],
    ['a reason past its limit', { reason_text: 'x'.repeat(2001) }, /too long/],
    ['an answer outside its choices', { intake_answers: { modality: 'teleport' } }, /listed answers/],
    ['no consent', { ai_consent: false }, /consent/],
    ['a minor', { prospect_age_band: 'minor' }, /parent or guardian/],
    ['no way to reach them', { email: '', phone: '' }, /email or a phone/],
  ])('refuses %s with a sentence and queues nothing', async (_name, change, error) => {
    const answer = await request({ ...CARE, ...change });
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toMatch(error);
    expect(queue()).toEqual([]);
  });

  it('a flood from one address gets 429 with a sentence, and no rows or mail past the limit', async () => {
    const mails = server.app.outbox.messages.length;
    const codes = [];
    for (let i = 0; i < REQUESTS_PER_HOUR + 3; i += 1) codes.push((await request(CARE)).statusCode);
    expect(codes.filter((c) => c === 200)).toHaveLength(REQUESTS_PER_HOUR);
    expect(codes.slice(REQUESTS_PER_HOUR)).toEqual([429, 429, 429]);
    expect(queue()).toHaveLength(REQUESTS_PER_HOUR);
    expect(server.app.outbox.messages.length).toBe(mails + REQUESTS_PER_HOUR);
    const flooded = await request(CARE);
    expect(flooded.json().error).toMatch(/Too many requests/);
    expect((await request(CARE, '198.51.100.9')).statusCode).toBe(200);
  });

  it('the hidden field that people leave empty drops the request as if sent', async () => {
    const answer = await request({ ...CARE, company: 'Acme SEO' });
    expect(answer.statusCode).toBe(200);
    expect(queue()).toEqual([]);
  });

  it('the profile editor refuses a taken or malformed page address', async () => {
    const lena = await bearerFor(server.app, 'licensed@demo.nuvo.test');
    expect((await server.call(lena, 'PUT', '/public-profile', { slug: 'amir-haddad' })).statusCode).toBe(409);
    expect((await server.call(lena, 'PUT', '/public-profile', { slug: '../admin' })).statusCode).toBe(400);
    expect((await server.call({ ...DESKTOP }, 'GET', '/public-profile')).statusCode).toBe(401);
  });

  it('the public mood check-in answers a token-guessing address with 429 after its hourly allowance', async () => {
    const guess = (n: number) =>
      server.app.inject({
        method: 'GET',
        url: `/api/public/checkin/guess-${n}`,
        headers: visitor,
        remoteAddress: '203.0.113.50',
      });
    const codes = [];
    for (let n = 0; n <= CHECKIN_CALLS_PER_HOUR; n += 1) codes.push((await guess(n)).statusCode);
    expect(codes.slice(0, CHECKIN_CALLS_PER_HOUR).every((c) => c !== 429)).toBe(true);
    expect(codes.at(-1)).toBe(429);
    const other = await server.app.inject({
      method: 'GET',
      url: '/api/public/checkin/guess-x',
      headers: visitor,
      remoteAddress: '198.51.100.4',
    });
    expect(other.statusCode).not.toBe(429);
  });
});
