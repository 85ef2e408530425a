import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { cookieFor, SAME_ORIGIN, testConfig } from '../testing.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig({ demo: true }));
});
afterEach(() => app.close());

const URL = '/api/billing/client-payments/defaults';

describe('session defaults', () => {
  it('saves the defaults on the clinician record, where "/auth/me" reads them', async () => {
    const cookie = await cookieFor(app, 'licensed@demo.nuvo.test');
    const saved = await app.inject({
      method: 'POST',
      url: URL,
      headers: { ...SAME_ORIGIN, cookie },
      payload: {
        defaults: {
          default_session_duration: '60',
          default_note_format: 'DAP',
          default_appointment_type: 'couple',
          default_cpt_code: ' 90837 ',
        },
      },
    });
    expect(saved.statusCode).toBe(200);
    const expected = {
      default_session_duration: 60,
      default_note_format: 'DAP',
      default_appointment_type: 'couple',
      default_cpt_code: '90837',
    };
    expect(saved.json().defaults).toEqual(expected);
    expect((await app.inject({ method: 'GET', url: URL, headers: { cookie } })).json().defaults).toEqual(expected);
    const me = (await app.inject({ method: 'GET', url: '/api/auth/me', headers: { cookie } })).json();
    expect(me.therapist ?? me).toMatchObject(expected);

    // A client added afterwards starts from the clinician's length, so a new note does too.
    const patient = await app.inject({
      method: 'POST',
      url: '/api/patients',
      headers: { ...SAME_ORIGIN, cookie },
      payload: { display_name: 'Avery Quinn', age: 34 },
    });
    expect(patient.json().session_duration).toBe(60);

    // "None" clears one default and leaves the others as they were.
    const cleared = await app.inject({
      method: 'POST',
      url: URL,
      headers: { ...SAME_ORIGIN, cookie },
      payload: { defaults: { default_note_format: '' } },
    });
    expect(cleared.json().defaults).toEqual({ ...expected, default_note_format: null });

    // Another clinician's defaults are untouched.
    const other = await cookieFor(app, 'associate@demo.nuvo.test');
    expect((await app.inject({ method: 'GET', url: URL, headers: { cookie: other } })).json().defaults).toEqual({
      default_session_duration: null,
      default_note_format: null,
      default_appointment_type: null,
      default_cpt_code: null,
    });
  });

  it.each([
    [{ defaults: { default_session_duration: 47 } }, 'Choose a session length from the list.'],
    [{ defaults: { default_note_format: 'soap; DROP TABLE therapists' } }, 'Choose a note format from the list.'],
    [{ defaults: { default_appointment_type: 'crisis' } }, 'Choose an appointment type from the list.'],
    [{ defaults: { default_cpt_code: '9083' } }, 'A service code is five characters, such as 90837.'],
    [{ defaults: [] }, 'Send the defaults as an object.'],
    [{ default_note_format: 'DAP' }, 'Send the defaults as an object.'],
  ])('refuses %j with a sentence and changes nothing', async (payload, error) => {
    const cookie = await cookieFor(app, 'licensed@demo.nuvo.test');
    const refused = await app.inject({ method: 'POST', url: URL, headers: { ...SAME_ORIGIN, cookie }, payload });
    expect(refused.statusCode).toBe(400);
    expect(refused.json().error).toBe(error);
    expect(
      (await app.inject({ method: 'GET', url: URL, headers: { cookie } })).json().defaults.default_note_format,
    ).toBeNull();
  });

  it('needs a signed-in clinician', async () => {
    expect((await app.inject({ method: 'GET', url: URL })).statusCode).toBe(401);
    expect(
      (await app.inject({ method: 'POST', url: URL, headers: SAME_ORIGIN, payload: { defaults: {} } })).statusCode,
    ).toBe(401);
  });
});
