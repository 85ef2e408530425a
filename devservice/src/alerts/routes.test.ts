import type { FastifyInstance } from 'fastify';
import { afterEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, DESKTOP, testConfig } from '../testing.js';

let app: FastifyInstance;
afterEach(() => app.close());

interface Alert {
  id: number;
  alert_type: string;
  patient_id: number | null;
  is_read: boolean;
  created_at: string;
}

describe('header alerts', () => {
  it('lists the demo alerts newest first, marks one read, and clears them all', async () => {
    app = buildServer(testConfig({ demo: true }));
    const lena = await bearerFor(app, 'licensed@demo.nuvo.test');
    const list = async (headers = lena) =>
      (await app.inject({ method: 'GET', url: '/api/patients/alerts', headers })).json().alerts as Alert[];

    const alerts = await list();
    expect(alerts.length).toBeGreaterThanOrEqual(6);
    expect(alerts.map((a) => a.created_at)).toEqual([...alerts.map((a) => a.created_at)].sort().reverse());
    // Charts 1 to 6 of the demo caseload, and some alerts about no chart at all.
    expect(new Set(alerts.map((a) => a.patient_id).filter((id) => id !== null))).toEqual(new Set([1, 2, 3, 4, 5, 6]));
    expect(alerts.some((a) => a.patient_id === null)).toBe(true);

    const unread = alerts.find((a) => !a.is_read) as Alert;
    expect(
      (await app.inject({ method: 'POST', url: `/api/patients/alerts/${unread.id}/read`, headers: lena })).json(),
    ).toEqual({ ok: true });
    expect((await list()).find((a) => a.id === unread.id)?.is_read).toBe(true);

    const cleared = await app.inject({ method: 'POST', url: '/api/patients/alerts/dismiss-all', headers: lena });
    expect(cleared.json()).toEqual({ ok: true, dismissed: alerts.length });
    expect(await list()).toEqual([]);
  });

  it('keeps each clinician to their own alerts', async () => {
    app = buildServer(testConfig({ demo: true }));
    const lena = await bearerFor(app, 'licensed@demo.nuvo.test');
    const amir = await bearerFor(app, 'associate@demo.nuvo.test');
    const lenasFirst = (
      (await app.inject({ method: 'GET', url: '/api/patients/alerts', headers: lena })).json().alerts as Alert[]
    )[0] as Alert;

    for (const path of [
      `/api/patients/alerts/${lenasFirst.id}/read`,
      `/api/patients/alerts/${lenasFirst.id}/dismiss`,
      '/api/patients/alerts/x/read',
    ]) {
      const answer = await app.inject({ method: 'POST', url: path, headers: amir });
      expect(answer.statusCode).toBe(404);
      expect(answer.json().error).toBe('This alert does not exist.');
    }
    await app.inject({ method: 'POST', url: '/api/patients/alerts/dismiss-all', headers: amir });
    const still = (await app.inject({ method: 'GET', url: '/api/patients/alerts', headers: lena })).json()
      .alerts as Alert[];
    expect(still[0]).toEqual(lenasFirst);
    expect((await app.inject({ method: 'GET', url: '/api/patients/alerts', headers: DESKTOP })).statusCode).toBe(401);
  });
});
