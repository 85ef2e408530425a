import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, testConfig } from '../testing.js';

let app: FastifyInstance;
let lena: Record<string, string>;

const call = (headers: Record<string, string>, method: 'GET' | 'POST', url: string, payload?: object) =>
  app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });

beforeEach(async () => {
  app = buildServer(testConfig({ demo: true }));
  lena = await bearerFor(app, 'licensed@demo.nuvo.test');
});
afterEach(() => app.close());

interface Digest {
  period: string;
  generatedAt: string;
  stats: Record<string, number>;
  riskClients: { patient_id: number; client_label: string; alert_count: number }[];
}

describe('the digest preview', () => {
  it('counts the caseload and names each client with unread critical alerts, once per alert', async () => {
    const before = (await call(lena, 'POST', '/digest/preview')).json() as Digest;
    expect(before.period).toMatch(/^[A-Z][a-z]+ \d{4}$/);
    expect(Object.keys(before.stats).sort()).toEqual(
      [
        'criticalAlerts',
        'improvements',
        'overdueCount',
        'totalAssessments',
        'totalPatients',
        'totalSessions7Days',
      ].sort(),
    );
    expect(before.stats.totalPatients).toBeGreaterThan(5);
    expect(before.stats.totalAssessments).toBeGreaterThan(20);

    const phq9 = (item9: number) =>
      [1, 1, 1, 1, 1, 1, 1, 1, item9].map((value, i) => ({ questionId: `phq9_${i + 1}`, value }));
    for (let i = 0; i < 2; i += 1) {
      await call(lena, 'POST', '/assessments', { patient_id: 4, template_type: 'phq-9', responses: phq9(2) });
    }
    const after = (await call(lena, 'POST', '/digest/preview')).json() as Digest;
    expect(after.stats.totalAssessments).toBe((before.stats.totalAssessments ?? 0) + 2);
    expect(after.stats.criticalAlerts).toBe((before.stats.criticalAlerts ?? 0) + 2);
    const flagged = after.riskClients.find((row) => row.patient_id === 4);
    expect(flagged?.alert_count).toBe((before.riskClients.find((row) => row.patient_id === 4)?.alert_count ?? 0) + 2);
    expect(flagged?.client_label).toBeTruthy();
  });

  it('shows another clinician none of these clients', async () => {
    const amir = await bearerFor(app, 'associate@demo.nuvo.test');
    const digest = (await call(amir, 'POST', '/digest/preview')).json() as Digest;
    expect(digest.riskClients.map((row) => row.patient_id)).not.toContain(4);
  });
});

describe('couple and family measures', () => {
  it('give each member of the demo units a course of their own, with a missed visit', async () => {
    const patients = (await call(lena, 'GET', '/patients')).json() as { id: number; client_type?: string }[];
    const units = patients.filter((p) => p.client_type === 'couple' || p.client_type === 'family');
    expect(units.length).toBeGreaterThan(0);
    for (const unit of units) {
      const { byMember } = (await call(lena, 'GET', `/assessments/progress/${unit.id}`)).json() as {
        byMember: Record<string, Record<string, { count: number; trend: string; timeline: unknown[] }>>;
      };
      const members = Object.values(byMember);
      expect(members.length).toBeGreaterThanOrEqual(2);
      const counts = members.flatMap((measures) => Object.values(measures).map((m) => m.count));
      expect(new Set(counts).size).toBeGreaterThan(1);
    }
  });
});
