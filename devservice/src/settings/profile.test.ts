import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { DEFAULT_DEMO_ACCOUNTS } from '../config.js';
import { buildServer } from '../server.js';
import { bearerFor, bearerOf, DESKTOP, makeClinician, testConfig } from '../testing.js';
import { CURRENT_PASSWORD_REFUSED } from './profile.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig({ demo: true }));
});
afterEach(() => app.close());

const PICTURE_REFUSED = 'The picture must be a JPEG, PNG or WebP image under 256 KB.';
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0]).toString('base64');
const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 0x4a, 0x46, 0x49, 0x46]).toString('base64');
const EMAIL = 'licensed@demo.nuvo.test';
const put = (headers: Record<string, string>, payload: object) =>
  app.inject({ method: 'PUT', url: '/api/auth/me', headers, payload });
const me = (headers: Record<string, string>) => app.inject({ method: 'GET', url: '/api/auth/me', headers });

describe('the clinician profile call', () => {
  it('stores a picture on the record and removes it with the empty string, for this clinician only', async () => {
    const headers = await bearerFor(app, EMAIL);
    const picture = `data:image/jpeg;base64,${JPEG}`;
    expect((await put(headers, { avatar_url: picture })).json().therapist.avatar_url).toBe(picture);
    expect((await me(headers)).json().avatar_url).toBe(picture);
    const other = await bearerFor(app, 'associate@demo.nuvo.test');
    expect((await me(other)).json().avatar_url).toBeNull();
    expect((await put(headers, { avatar_url: '' })).json().therapist.avatar_url).toBeNull();
  });

  it('saves the name and time zone and keeps the session', async () => {
    const headers = await bearerFor(app, EMAIL);
    const saved = await put(headers, {
      first_name: '  Maya ',
      last_name: ' Lindqvist ',
      preferred_timezone: 'Asia/Tokyo',
    });
    expect(saved.statusCode).toBe(200);
    expect(saved.json().token).toBeUndefined();
    expect(saved.json().therapist).toMatchObject({
      first_name: 'Maya',
      last_name: 'Lindqvist',
      full_name: 'Maya Lindqvist',
      preferred_timezone: 'Asia/Tokyo',
    });
    expect((await me(headers)).json().preferred_timezone).toBe('Asia/Tokyo');
  });

  it.each([
    ['an empty first name', { first_name: '   ' }, 'First name is required.'],
    ['an unknown zone', { preferred_timezone: 'Mars/Olympus' }, 'Choose a time zone from the list.'],
    ['an offset instead of a zone', { preferred_timezone: '+05:00' }, 'Choose a time zone from the list.'],
    ['a name that is not text', { first_name: 7 }, '"first_name" must be text.'],
    ['no current password', { new_password: 'long enough 1' }, 'Enter your current password.'],
    [
      'a short new password',
      { current_password: DEFAULT_DEMO_ACCOUNTS.clinicianPassword, new_password: 'short' },
      'New password must be at least 8 characters.',
    ],
    [
      'a wrong current password',
      { current_password: 'not-the-one', new_password: 'long enough 1' },
      CURRENT_PASSWORD_REFUSED,
    ],
    ['a picture that is not a data URL', { avatar_url: 'https://example.test/me.jpg' }, PICTURE_REFUSED],
    ['a picture of a type not allowed', { avatar_url: 'data:image/svg+xml;base64,PHN2Zz4=' }, PICTURE_REFUSED],
    [
      'a picture whose bytes are not its type',
      { avatar_url: `data:image/jpeg;base64,${PNG}` },
      'That file is not the image it claims to be.',
    ],
    ['a picture too large', { avatar_url: `data:image/jpeg;base64,${'/9j/'.padEnd(400_000, 'A')}` }, PICTURE_REFUSED],
  ])('refuses %s and changes nothing', async (_, payload, error) => {
    const headers = await bearerFor(app, EMAIL);
    const before = (await me(headers)).json();
    const refused = await put(headers, { last_name: 'Changed', ...payload });
    expect(refused.statusCode).toBe(400);
    expect(refused.json().error).toBe(error);
    expect((await me(headers)).json()).toEqual(before);
  });

  it('a new password ends the other sessions and hands this caller a fresh one', async () => {
    const here = await bearerFor(app, EMAIL);
    const elsewhere = await bearerFor(app, EMAIL);
    const changed = await put(here, {
      current_password: DEFAULT_DEMO_ACCOUNTS.clinicianPassword,
      new_password: 'a brand new secret',
    });
    expect(changed.statusCode).toBe(200);
    const { token, refresh_token: refresh } = changed.json() as { token: string; refresh_token: string };
    expect(token).toBeTruthy();
    expect(refresh).toBeTruthy();
    expect((await me(elsewhere)).statusCode).toBe(401);
    expect((await me(here)).statusCode).toBe(401);
    expect((await me({ ...DESKTOP, authorization: `Bearer ${token}` })).statusCode).toBe(200);

    const login = (password: string) =>
      app.inject({ method: 'POST', url: '/api/auth/login', headers: DESKTOP, payload: { email: EMAIL, password } });
    expect((await login(DEFAULT_DEMO_ACCOUNTS.clinicianPassword)).statusCode).toBe(401);
    expect((await login('a brand new secret')).statusCode).toBe(200);
  });

  it('needs a signed-in clinician', async () => {
    expect((await put(DESKTOP, { first_name: 'X' })).statusCode).toBe(401);
  });
});

describe('practice details on the clinician record', () => {
  it.each([
    [
      { discipline: 'psychology', practice_state: 'ny' },
      { discipline: 'psychology', practice_state: 'NY' },
    ],
    [
      { telehealth_url: '  https://meet.example.org/dr-ortiz ' },
      { telehealth_url: 'https://meet.example.org/dr-ortiz' },
    ],
    [{ telehealth_url: null }, { telehealth_url: null }],
  ])('saves %j', async (body, stored) => {
    const headers = await bearerFor(app, EMAIL);
    const saved = await put(headers, body);
    expect(saved.statusCode, saved.body).toBe(200);
    expect(saved.json().therapist).toMatchObject(stored);
    expect((await me(headers)).json()).toMatchObject(stored);
  });

  it.each([
    [{ discipline: 'astrology' }, 'Choose a discipline from the list.'],
    [{ practice_state: 'California' }, 'Choose the state you practise in.'],
    [{ telehealth_url: 'javascript:alert(1)' }, 'The video link must start with https://.'],
    [{ telehealth_url: 'http://meet.example.org/x' }, 'The video link must start with https://.'],
  ])('refuses %j with a sentence', async (body, error) => {
    const headers = await bearerFor(app, EMAIL);
    const refused = await put(headers, body);
    expect(refused.statusCode).toBe(400);
    expect(refused.json().error).toBe(error);
  });

  it('keeps one video link: the schedule sees what settings saved', async () => {
    const headers = await bearerFor(app, EMAIL);
    await put(headers, { telehealth_url: 'https://meet.example.org/room-4' });
    const schedule = await app.inject({ method: 'GET', url: '/api/schedule/profile', headers });
    expect(schedule.json().telehealth_url).toBe('https://meet.example.org/room-4');
  });

  it('opens a group practice once, with its owner', async () => {
    // The demo licensed clinician already works in the demo practice; a solo clinician opens one.
    const headers = bearerOf(app, makeClinician(app.db));
    const create = (name: string) =>
      app.inject({
        method: 'POST',
        url: '/api/practice/create',
        headers: { ...headers, ...DESKTOP },
        payload: { name },
      });
    expect((await create('  ')).json().error).toBe('Practice name is required.');
    const created = await create('Ortiz Family Therapy');
    expect(created.statusCode, created.body).toBe(200);
    expect(created.json().therapist).toMatchObject({
      practice_role: 'owner',
      group_practice_enabled: true,
      practice_name: 'Ortiz Family Therapy',
    });
    const again = await create('Another');
    expect(again.statusCode).toBe(409);
    expect(again.json().code).toBe('already_in_practice');
  });
});
