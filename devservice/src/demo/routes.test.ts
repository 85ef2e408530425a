import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, makeClinician, testConfig } from '../testing.js';
import { createDemoPatient } from './demoPatient.js';
import { generator } from '../patients/seed.js';

let app: FastifyInstance;
beforeEach(() => {
  app = buildServer(testConfig({ demo: true }));
});
afterEach(() => app.close());

const get = (headers: Record<string, string>, url: string) => app.inject({ method: 'GET', url: `/api${url}`, headers });

it('makes a new, plausible client with notes, measures, an alert and appointments, for the caller alone', async () => {
  const me = await bearerFor(app, 'licensed@demo.nuvo.test');
  const made = await app.inject({ method: 'POST', url: '/api/seed/demo-patient', headers: me });
  expect(made.statusCode).toBe(201);
  const patient = made.json();
  expect(patient.display_name).toMatch(/^\S+ \S+$/);
  expect(patient.presenting_concerns).toBeTruthy();
  expect(patient.created.sessions).toBeGreaterThanOrEqual(3);
  expect(patient.created.assessments).toBe(patient.created.sessions);
  expect(patient.created.appointments).toBe(2);

  const sessions = (await get(me, `/patients/${patient.id}/sessions`)).json();
  expect(Array.isArray(sessions) ? sessions : sessions.sessions).toHaveLength(patient.created.sessions);
  const appointments = app.db
    .prepare('SELECT scheduled_start FROM appointments WHERE patient_id = ? ORDER BY scheduled_start')
    .pluck()
    .all(patient.id) as string[];
  expect(appointments.every((start) => start > new Date().toISOString())).toBe(true);
  const alerts = app.db.prepare('SELECT title FROM assessment_alerts WHERE patient_id = ?').pluck().all(patient.id);
  expect(alerts).toHaveLength(1);

  const other = await bearerFor(app, 'associate@demo.nuvo.test');
  expect((await get(other, `/patients/${patient.id}`)).statusCode).toBe(404);
  expect((await app.inject({ method: 'POST', url: '/api/seed/demo-patient' })).statusCode).toBe(401);
});

it('never repeats a name the caseload already has and never raises a crisis alert by itself', () => {
  const therapistId = makeClinician(app.db);
  const names = new Set<string>();
  for (let i = 0; i < 60; i += 1) {
    const made = createDemoPatient(app.db, therapistId, generator(`repeat-${i % 3}`));
    expect(names.has(made.display_name as string)).toBe(false);
    names.add(made.display_name as string);
  }
  const critical = app.db
    .prepare(`SELECT COUNT(*) FROM assessment_alerts WHERE therapist_id = ? AND severity = 'CRITICAL'`)
    .pluck()
    .get(therapistId);
  expect(critical).toBe(0);
});
