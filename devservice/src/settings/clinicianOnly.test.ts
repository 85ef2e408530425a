import type { FastifyInstance } from 'fastify';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, testConfig } from '../testing.js';

let app: FastifyInstance;
let staff: Record<string, string>;
let lena: Record<string, string>;

beforeAll(async () => {
  app = buildServer(testConfig({ demo: true }));
  staff = await bearerFor(app, 'staff@demo.nuvo.test');
  lena = await bearerFor(app, 'licensed@demo.nuvo.test');
});
afterAll(() => app.close());

type Method = 'GET' | 'POST' | 'PUT' | 'DELETE';
const call = (headers: Record<string, string>, method: Method, url: string, payload?: object) =>
  app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });

describe('the assistant, outreach, demo patient and memory settings are for clinicians', () => {
  it.each<[Method, string, object?]>([
    ['PUT', '/auth/me', { assistant_tone: 'brief' }],
    ['POST', '/settings', { key: 'auto_send_overdue', value: true }],
    ['POST', '/settings', { key: 'ai_memory_enabled', value: false }],
    ['GET', '/agent/preferences'],
    ['DELETE', '/agent/preferences/1'],
    ['GET', '/ai/outreach-rules'],
    ['PUT', '/ai/outreach-rules/1', { enabled: false }],
    ['GET', '/ai/outreach-log?limit=20'],
    ['POST', '/ai/outreach-log/1/approve', { approved: false }],
    ['POST', '/seed/demo-patient'],
    ['GET', '/memory/overview'],
    ['PUT', '/memory/therapist', { memory_md: 'x' }],
    ['POST', '/memory/therapist/refresh'],
    ['GET', '/memory/patient/1'],
    ['PUT', '/memory/patient/1', { memory_md: 'x' }],
    ['POST', '/memory/patient/1/refresh'],
    ['DELETE', '/memory/patient/1'],
    ['DELETE', '/memory/summary/1'],
  ])('refuses a staff account %s %s with a sentence', async (method, url, payload) => {
    const answer = await call(staff, method, url, payload);
    expect(answer.statusCode).toBe(403);
    expect(answer.json()).toEqual({ error: 'This is for clinician accounts; staff accounts cannot use it.' });
  });

  it('still lets a staff account keep its own language, name and settings', async () => {
    expect((await call(staff, 'POST', '/settings', { key: 'ui_locale', value: 'es' })).statusCode).toBe(200);
    expect((await call(staff, 'PUT', '/auth/me', { first_name: 'Samuel' })).statusCode).toBe(200);
    expect((await call(staff, 'GET', '/settings')).json()).toMatchObject({ ui_locale: 'es' });
  });

  it('answers a clinician on the same routes', async () => {
    for (const url of ['/agent/preferences', '/ai/outreach-rules', '/ai/outreach-log?limit=20', '/memory/overview']) {
      expect((await call(lena, 'GET', url)).statusCode, url).toBe(200);
    }
    expect((await call(lena, 'POST', '/settings', { key: 'auto_send_overdue', value: true })).statusCode).toBe(200);
  });
});
