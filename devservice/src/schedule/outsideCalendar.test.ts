import type { FastifyInstance } from 'fastify';
import { DateTime } from 'luxon';
import { afterEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, DESKTOP, makeClinician, makePatient, testConfig } from '../testing.js';
import { CONSENT_TTL_MS, finishConsent, startConsent } from './outsideCalendar.js';

let app: FastifyInstance;
afterEach(() => app.close());

const get = (url: string, headers: Record<string, string>) => app.inject({ method: 'GET', url: `/api${url}`, headers });

/** Follows the connect button to the consent page; the state and the code its Allow button carries. */
async function consent(headers: Record<string, string>): Promise<{ state: string; code: string }> {
  const start = await get('/google/connect', headers);
  expect(start.statusCode).toBe(302);
  const location = new URL(start.headers.location as string, 'http://x');
  expect(location.pathname).toBe('/api/google/consent');
  const page = await get(`/google/consent${location.search}`, {});
  expect(page.statusCode).toBe(200);
  expect(page.headers['content-security-policy']).toContain("default-src 'none'");
  const code = /name="code" value="([^"]+)"/.exec(page.body)?.[1];
  expect(code).toBeTruthy();
  return { state: location.searchParams.get('state')!, code: code! };
}

async function connect(headers: Record<string, string>): Promise<void> {
  const { state, code } = await consent(headers);
  const back = await get(`/google/callback?state=${state}&code=${code}`, headers);
  expect(back.headers.location).toBe('/schedule/settings?google=connected');
}

function window(now = DateTime.utc()) {
  const start = encodeURIComponent(now.minus({ days: 120 }).toISO()!);
  const end = encodeURIComponent(now.plus({ days: 240 }).toISO()!);
  return `/google/events?start=${start}&end=${end}`;
}

interface Event {
  google_event_id: string;
  scheduled_start: string;
  display_name: string | null;
  source_label: string;
  html_link: string;
}

describe('outside calendar connection', () => {
  it('connects through the consent page, and the events carry a mirror of an upcoming appointment', async () => {
    app = buildServer(testConfig());
    const therapistId = makeClinician(app.db);
    const me = bearerOf(app, therapistId);
    const patient = makePatient(app.db, therapistId);
    const booked = await app.inject({
      method: 'POST',
      url: '/api/agent/appointments',
      headers: me,
      payload: {
        patientId: patient.id,
        appointmentType: 'individual',
        scheduledStart: DateTime.utc().plus({ days: 3 }).toISO(),
        durationMinutes: 50,
      },
    });
    expect(booked.statusCode).toBe(200);

    expect((await get('/google/status', me)).json()).toMatchObject({ configured: true, connected: false });
    expect((await get(window(), me)).json()).toEqual({ events: [] });

    await connect(me);
    expect((await get('/google/status', me)).json()).toMatchObject({
      configured: true,
      connected: true,
      email: expect.stringContaining('@'),
    });

    const events = (await get(window(), me)).json().events as Event[];
    const appointment = (await get('/agent/appointments', me)).json()[0] as { google_event_id: string };
    expect(events.filter((event) => event.google_event_id === appointment.google_event_id)).toHaveLength(1);
    // Varied: several calendars, an untitled event, and every one inside the window asked for.
    expect(new Set(events.map((event) => event.source_label))).toEqual(new Set(['Work', 'Personal', 'Family']));
    expect(events.some((event) => event.display_name === null)).toBe(true);
    const starts = events.map((event) => DateTime.fromISO(event.scheduled_start));
    expect(starts.every((start) => Math.abs(start.diffNow('days').days) < 241)).toBe(true);
    expect(events.map((event) => event.display_name)).not.toContain('Next year conference');

    // The provider's own view of an event, and only for its owner.
    const link = new URL(events[0]!.html_link);
    expect((await app.inject({ method: 'GET', url: link.pathname, headers: me })).statusCode).toBe(200);
    const stranger = bearerOf(app, makeClinician(app.db));
    expect((await app.inject({ method: 'GET', url: link.pathname, headers: stranger })).statusCode).toBe(404);

    const off = await app.inject({ method: 'POST', url: '/api/google/disconnect', headers: me });
    expect(off.statusCode).toBe(200);
    expect((await get(window(), me)).json()).toEqual({ events: [] });
    expect((await get('/google/status', me)).json()).toMatchObject({ connected: false });
  });

  it.each<[string, (state: string, code: string) => string, string]>([
    ['Cancel on the consent page', (state) => `state=${state}&error=access_denied`, 'denied'],
    ['an answer without a code', (state) => `state=${state}`, 'nocode'],
    ['a code that was not issued', (state) => `state=${state}&code=forged`, 'error'],
    ['an unknown state', (_state, code) => `state=forged&code=${code}`, 'badstate'],
    [
      'a return address in the answer is ignored',
      (state, code) => `state=${state}&code=${code}&redirect_uri=https://evil.example/`,
      'connected',
    ],
  ])('%s', async (_label, query, word) => {
    app = buildServer(testConfig());
    const me = bearerOf(app, makeClinician(app.db));
    const { state, code } = await consent(me);
    const back = await get(`/google/callback?${query(state, code)}`, me);
    expect(back.statusCode).toBe(302);
    expect(back.headers.location).toBe(`/schedule/settings?google=${word}`);
  });

  it('spends the state once, refuses it late or for another signed-in clinician', async () => {
    app = buildServer(testConfig());
    const a = makeClinician(app.db);
    const b = makeClinician(app.db);
    const now = Date.now();

    const state = startConsent(app.db, a, now);
    expect(finishConsent(app.db, { state, error: 'access_denied' }, a, now)).toBe('denied');
    expect(finishConsent(app.db, { state, error: 'access_denied' }, a, now)).toBe('badstate');

    const late = startConsent(app.db, a, now);
    expect(finishConsent(app.db, { state: late, error: 'access_denied' }, a, now + CONSENT_TTL_MS + 1)).toBe(
      'badstate',
    );

    const theirs = startConsent(app.db, a, now);
    expect(finishConsent(app.db, { state: theirs, error: 'access_denied' }, b, now)).toBe('badstate');
  });

  it('answers "unconfigured" and shows nothing while the provider is off', async () => {
    app = buildServer(testConfig({ outsideCalendar: false }));
    const me = bearerOf(app, makeClinician(app.db));
    expect((await get('/google/connect', me)).headers.location).toBe('/schedule/settings?google=unconfigured');
    expect((await get('/google/status', me)).json()).toMatchObject({ configured: false, connected: false });
    expect((await get(window(), me)).json()).toEqual({ events: [] });
  });

  it('hands a bearer caller the consent address on this service, to open in a browser', async () => {
    app = buildServer(testConfig({ publicOrigin: 'https://nuvo.example' }));
    const me = bearerOf(app, makeClinician(app.db));
    const answer = await app.inject({ method: 'POST', url: '/api/google/connect', headers: { ...me, ...DESKTOP } });
    const url = new URL(answer.json().url as string);
    expect(`${url.origin}${url.pathname}`).toBe('https://nuvo.example/api/google/consent');
    const page = await get(`/google/consent${url.search}`, {});
    expect(page.body).toContain('Connect your calendar');
    expect((await app.inject({ method: 'POST', url: '/api/google/connect', headers: DESKTOP })).statusCode).toBe(401);
  });

  it('sends a connect without a session back to the schedule', async () => {
    app = buildServer(testConfig());
    expect((await get('/google/connect', {})).headers.location).toBe('/schedule/settings?google=error');
  });

  it("shows each clinician only their own calendar's events", async () => {
    app = buildServer(testConfig());
    const a = bearerOf(app, makeClinician(app.db));
    const b = bearerOf(app, makeClinician(app.db));
    await connect(a);
    expect((await get(window(), b)).json()).toEqual({ events: [] });
    await connect(b);
    const ids = async (headers: Record<string, string>) =>
      ((await get(window(), headers)).json().events as Event[]).map((event) => event.google_event_id);
    const [mine, theirs] = [await ids(a), await ids(b)];
    expect(mine.length).toBeGreaterThan(0);
    expect(mine.filter((id) => theirs.includes(id))).toEqual([]);
  });

  it.each([
    ['no window', ''],
    ['a date, not an instant', '?start=2026-01-01&end=2026-02-01'],
    ['the end before the start', '?start=2026-02-01T00:00:00Z&end=2026-01-01T00:00:00Z'],
    ['more than 400 days', '?start=2026-01-01T00:00:00Z&end=2027-03-01T00:00:00Z'],
  ])('refuses %s with a sentence', async (_label, query) => {
    app = buildServer(testConfig());
    const me = bearerOf(app, makeClinician(app.db));
    const answer = await get(`/google/events${query}`, me);
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toMatch(/\.$/);
  });
});
