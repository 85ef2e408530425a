import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, makePatient, makeSession, testConfig } from '../testing.js';
import { listSessions } from './store.js';

let app: FastifyInstance;
let me: number;
let headers: Record<string, string>;
beforeEach(() => {
  app = buildServer(testConfig());
  me = makeClinician(app.db);
  headers = bearerOf(app, me);
});
afterEach(() => app.close());

const call = (method: 'GET' | 'DELETE', url: string, as = headers) =>
  app.inject({ method, url: `/api${url}`, headers: as });

describe('sessions', () => {
  it('lists a chart’s sessions newest first, with the signed mark', () => {
    const chart = makePatient(app.db, me);
    makeSession(app.db, chart.id, { date: '2026-01-05', signed: true, fields: { subjective: 'Slept better' } });
    makeSession(app.db, chart.id, { date: '2026-02-09' });
    expect(listSessions(app.db, me, chart.id)).toEqual([
      expect.objectContaining({ session_date: '2026-02-09', is_signed: false, signed_at: null }),
      expect.objectContaining({ session_date: '2026-01-05', is_signed: true, subjective: 'Slept better' }),
    ]);
  });

  it('deletes an unsigned session, keeps a signed one, and shows nothing of another clinician’s chart', async () => {
    const chart = makePatient(app.db, me);
    makeSession(app.db, chart.id, { signed: true });
    makeSession(app.db, chart.id);
    const [unsigned, signed] = listSessions(app.db, me, chart.id).sort(
      (a, b) => Number(a.is_signed) - Number(b.is_signed),
    );

    const other = bearerOf(app, makeClinician(app.db));
    expect((await call('GET', `/patients/${chart.id}/sessions`, other)).statusCode).toBe(404);
    expect((await call('DELETE', `/patients/${chart.id}/sessions/${unsigned!.id as number}`, other)).statusCode).toBe(
      404,
    );

    const locked = await call('DELETE', `/patients/${chart.id}/sessions/${signed!.id as number}`);
    expect(locked.statusCode).toBe(423);
    expect(locked.json().error).toBe('A signed note is part of the clinical record and cannot be deleted.');
    expect((await call('DELETE', `/patients/${chart.id}/sessions/${unsigned!.id as number}`)).json()).toEqual({
      deleted: true,
    });
    expect((await call('DELETE', `/patients/${chart.id}/sessions/${unsigned!.id as number}`)).json().error).toBe(
      'Session not found.',
    );
    expect(((await call('GET', `/patients/${chart.id}/sessions`)).json() as unknown[]).length).toBe(1);
    expect((await call('GET', `/patients/${chart.id}/sessions/x`)).statusCode).toBe(400);
    expect((await call('GET', '/patients/0/sessions')).json().error).toBe('That is not a valid record id.');
  });
});
