import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, testConfig } from '../testing.js';

let app: FastifyInstance;
let lena: Record<string, string>;
let amir: Record<string, string>;

type Method = 'GET' | 'POST' | 'PUT' | 'DELETE';
const call = (headers: Record<string, string>, method: Method, url: string, payload?: object) =>
  app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });

beforeEach(async () => {
  app = buildServer(testConfig({ demo: true }));
  lena = await bearerFor(app, 'licensed@demo.nuvo.test');
  amir = await bearerFor(app, 'associate@demo.nuvo.test');
});
afterEach(() => app.close());

describe('telehealth strip', () => {
  it('makes a join link and says why it was not texted', async () => {
    expect((await call(lena, 'GET', '/telehealth/config')).json().enabled).toBe(true);
    const rows = (await call(lena, 'GET', '/patients')).json() as {
      id: number;
      phone: string | null;
      sms_consent: number;
    }[];
    const byCase = (test: (r: (typeof rows)[number]) => boolean) => rows.find(test)!.id;
    for (const [id, sms] of [
      [byCase((r) => !r.phone), { reason: 'missing_phone' }],
      [byCase((r) => Boolean(r.phone) && r.sms_consent !== 1), { reason: 'no_sms_consent' }],
      [byCase((r) => Boolean(r.phone) && r.sms_consent === 1), { status: 'queued' }],
    ] as const) {
      const invite = (await call(lena, 'POST', '/telehealth/guest-invite', { patient_id: id })).json();
      expect(invite.sms).toMatchObject(sms);
      expect(invite.join_url).toMatch(/\/join\/[\w-]{16}$/);
    }
    expect((await call(amir, 'POST', '/telehealth/guest-invite', { patient_id: 1 })).statusCode).toBe(404);
  });
});
