import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { cookieFor, SAME_ORIGIN, testConfig } from '../testing.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig({ demo: true }));
});
afterEach(() => app.close());

describe('clinician settings', () => {
  it('keeps the language per clinician and refuses unknown ones', async () => {
    const cookie = await cookieFor(app, 'licensed@demo.nuvo.test');
    const save = (payload: object) =>
      app.inject({ method: 'POST', url: '/api/settings', headers: { ...SAME_ORIGIN, cookie }, payload });
    expect(
      (await app.inject({ method: 'GET', url: '/api/settings', headers: { cookie } })).json().ui_locale,
    ).toBeUndefined();
    expect((await save({ key: 'ui_locale', value: 'fr' })).statusCode).toBe(200);
    expect((await save({ key: 'ui_locale', value: 'es' })).statusCode).toBe(200);
    expect((await app.inject({ method: 'GET', url: '/api/settings', headers: { cookie } })).json().ui_locale).toBe(
      'es',
    );

    const refused = await save({ key: 'ui_locale', value: 'de' });
    expect(refused.statusCode).toBe(400);
    expect(refused.json().error).toBe('The language must be en, es, zh or fr.');
    expect((await save({ key: 'Bad Key', value: 1 })).statusCode).toBe(400);

    const other = await cookieFor(app, 'associate@demo.nuvo.test');
    expect(
      (await app.inject({ method: 'GET', url: '/api/settings', headers: { cookie: other } })).json().ui_locale,
    ).toBeUndefined();
    expect((await app.inject({ method: 'GET', url: '/api/settings' })).statusCode).toBe(401);
  });

  it('refuses values nested too deeply with a sentence, at the body and at the setting', async () => {
    const cookie = await cookieFor(app, 'licensed@demo.nuvo.test');
    const send = (payload: string) =>
      app.inject({
        method: 'POST',
        url: '/api/settings',
        headers: { ...SAME_ORIGIN, cookie, 'content-type': 'application/json' },
        payload,
      });
    const nested = (depth: number) => '['.repeat(depth) + ']'.repeat(depth);
    const deep = await send(`{"key":"layout","value":${nested(5000)}}`);
    expect(deep.statusCode).toBe(400);
    expect(deep.json().error).toBe('The request body is nested too deeply.');
    const stored = await send(`{"key":"layout","value":${nested(40)}}`);
    expect(stored.statusCode).toBe(400);
    expect(stored.json().error).toBe('The setting is nested too deeply.');
    // Brackets inside text are only text.
    const text = await send(JSON.stringify({ key: 'note', value: '['.repeat(9000) }));
    expect(text.statusCode).toBe(400);
    expect(text.json().error).toBe('The setting is too large.');
    expect((await send(JSON.stringify({ key: 'layout', value: { columns: [['name', 'age']] } }))).statusCode).toBe(200);
  });

  it('carries the on/off switches on every clinician record it hands out, on unless turned off', async () => {
    const cookie = await cookieFor(app, 'licensed@demo.nuvo.test');
    const me = async () => (await app.inject({ method: 'GET', url: '/api/auth/me', headers: { cookie } })).json();
    const save = (payload: object) =>
      app.inject({ method: 'POST', url: '/api/settings', headers: { ...SAME_ORIGIN, cookie }, payload });
    expect(await me()).toMatchObject({ ai_memory_enabled: true, ai_autocomplete_enabled: true });

    expect((await save({ key: 'ai_memory_enabled', value: false })).statusCode).toBe(200);
    expect(await me()).toMatchObject({ ai_memory_enabled: false, ai_autocomplete_enabled: true });
    const renamed = await app.inject({
      method: 'PUT',
      url: '/api/auth/me',
      headers: { ...SAME_ORIGIN, cookie },
      payload: { first_name: 'Lena' },
    });
    expect(renamed.json().therapist).toMatchObject({ ai_memory_enabled: false });

    for (const value of ['false', 0, null]) {
      const refused = await save({ key: 'ai_autocomplete_enabled', value });
      expect(refused.statusCode).toBe(400);
      expect(refused.json().error).toBe('This setting is on or off (true or false).');
    }
    expect(await me()).toMatchObject({ ai_autocomplete_enabled: true });

    // A single setting may also come as its own field.
    expect((await save({ ai_autocomplete_enabled: false })).statusCode).toBe(200);
    expect(await me()).toMatchObject({ ai_autocomplete_enabled: false });
    expect((await save({ ai_autocomplete_enabled: 'no' })).statusCode).toBe(400);
  });

  it('answers the account stage and a referral code of its own that stays the same and cannot be set', async () => {
    const cookie = await cookieFor(app, 'licensed@demo.nuvo.test');
    const read = async (who = cookie) =>
      (await app.inject({ method: 'GET', url: '/api/settings', headers: { cookie: who } })).json();
    const first = await read();
    expect(first.credential_type).toBe('licensed');
    expect(first.referral_code).toMatch(/^NUVO-[A-HJKMNP-Z2-9]{6}$/);
    expect((await read()).referral_code).toBe(first.referral_code);
    const other = await read(await cookieFor(app, 'associate@demo.nuvo.test'));
    expect(other).toMatchObject({ credential_type: 'associate' });
    expect(other.referral_code).not.toBe(first.referral_code);

    for (const key of ['referral_code', 'credential_type']) {
      const refused = await app.inject({
        method: 'POST',
        url: '/api/settings',
        headers: { ...SAME_ORIGIN, cookie },
        payload: { key, value: 'trainee' },
      });
      expect(refused.statusCode).toBe(400);
    }
    expect(await read()).toMatchObject({ credential_type: 'licensed', referral_code: first.referral_code });
  });
});
