import { describe, expect, it } from 'vitest';
import { bearerFor, bearerOf, makeClinician, makePatient, testServer } from '../testing.js';
import { addLogEntry } from './store.js';

const server = testServer({ demo: true });
const { call } = server;

describe('outreach rules', () => {
  it('gives a new account the default rules once, and keeps each switch per clinician', async () => {
    const me = bearerOf(server.app, makeClinician(server.app.db));
    const rules = (await call(me, 'GET', '/ai/outreach-rules')).json() as {
      id: number;
      rule_type: string;
      enabled: boolean;
    }[];
    expect(rules.map((r) => [r.rule_type, r.enabled])).toEqual([
      ['appointment_reminder', true],
      ['missed_session_checkin', true],
      ['assessment_overdue', true],
      ['stalled_case', false],
    ]);
    const stalled = rules[3]!;
    const on = await call(me, 'PUT', `/ai/outreach-rules/${stalled.id}`, { enabled: true });
    expect(on.json()).toMatchObject({ id: stalled.id, enabled: true, actions_7d: 0 });
    // Reading again neither duplicates the defaults nor resets the switch.
    const again = (await call(me, 'GET', '/ai/outreach-rules')).json() as { enabled: boolean }[];
    expect(again).toHaveLength(4);
    expect(again[3]!.enabled).toBe(true);

    const other = await bearerFor(server.app, 'associate@demo.nuvo.test');
    const refused = await call(other, 'PUT', `/ai/outreach-rules/${stalled.id}`, { enabled: false });
    expect(refused.statusCode).toBe(404);
    expect(refused.json().error).toBe('Outreach rule not found.');
    expect(((await call(me, 'GET', '/ai/outreach-rules')).json() as { enabled: boolean }[])[3]!.enabled).toBe(true);
  });

  it('counts the actions of the last seven days per rule', async () => {
    const id = makeClinician(server.app.db);
    const me = bearerOf(server.app, id);
    const patient = makePatient(server.app.db, id);
    const entry = (type: string, daysAgo: number) =>
      addLogEntry(server.app.db, id, {
        patientId: patient.id,
        patientName: 'Noor Haddad',
        type,
        body: 'Hi Noor',
        createdAt: new Date(Date.now() - daysAgo * 86_400_000).toISOString(),
      });
    entry('appointment_reminder', 1);
    entry('appointment_reminder', 6);
    entry('appointment_reminder', 8);
    entry('stalled_case', 2);
    const rules = (await call(me, 'GET', '/ai/outreach-rules')).json() as { rule_type: string; actions_7d: number }[];
    expect(Object.fromEntries(rules.map((r) => [r.rule_type, r.actions_7d]))).toEqual({
      appointment_reminder: 2,
      missed_session_checkin: 0,
      assessment_overdue: 0,
      stalled_case: 1,
    });
  });
});

describe('outreach drafts', () => {
  it('seeds a plausible mix for the demo clinician, newest first, within the limit', async () => {
    const me = await bearerFor(server.app, 'licensed@demo.nuvo.test');
    const log = (await call(me, 'GET', '/ai/outreach-log?limit=20')).json() as Record<string, string>[];
    expect(new Set(log.map((e) => e.status))).toEqual(new Set(['pending_approval', 'sent', 'cancelled']));
    expect(log.every((e) => e.patient_name && e.message_body?.startsWith('Hi '))).toBe(true);
    expect([...log].sort((a, b) => b.created_at!.localeCompare(a.created_at!))).toEqual(log);
    expect((await call(me, 'GET', '/ai/outreach-log?limit=2')).json()).toHaveLength(2);
  });

  it('sends a draft once: a second decision is refused with a sentence and changes nothing', async () => {
    const me = await bearerFor(server.app, 'licensed@demo.nuvo.test');
    const log = (await call(me, 'GET', '/ai/outreach-log')).json() as { id: number; status: string }[];
    const [first, second] = log.filter((e) => e.status === 'pending_approval');

    const sent = await call(me, 'POST', `/ai/outreach-log/${first!.id}/approve`, { approved: true });
    expect(sent.statusCode).toBe(200);
    expect(sent.json()).toMatchObject({ id: first!.id, status: 'sent' });
    for (const approved of [true, false]) {
      const again = await call(me, 'POST', `/ai/outreach-log/${first!.id}/approve`, { approved });
      expect(again.statusCode).toBe(409);
      expect(again.json()).toMatchObject({ code: 'already_decided', error: 'This message was already sent.' });
    }

    const dismissed = await call(me, 'POST', `/ai/outreach-log/${second!.id}/approve`, { approved: false });
    expect(dismissed.json().status).toBe('cancelled');
    const late = await call(me, 'POST', `/ai/outreach-log/${second!.id}/approve`, { approved: true });
    expect(late.json().error).toBe('This message was already dismissed.');

    const after = (await call(me, 'GET', '/ai/outreach-log')).json() as { id: number; status: string }[];
    expect(after.find((e) => e.id === first!.id)!.status).toBe('sent');
    expect(after.find((e) => e.id === second!.id)!.status).toBe('cancelled');
  });

  it('shows and decides only the clinician’s own drafts', async () => {
    const owner = await bearerFor(server.app, 'licensed@demo.nuvo.test');
    const pending = ((await call(owner, 'GET', '/ai/outreach-log')).json() as { id: number; status: string }[]).find(
      (e) => e.status === 'pending_approval',
    )!;
    const other = await bearerFor(server.app, 'associate@demo.nuvo.test');
    const theirs = (await call(other, 'GET', '/ai/outreach-log')).json() as { id: number }[];
    expect(theirs.map((e) => e.id)).not.toContain(pending.id);
    const refused = await call(other, 'POST', `/ai/outreach-log/${pending.id}/approve`, { approved: true });
    expect(refused.statusCode).toBe(404);
    expect(refused.json().error).toBe('Outreach message not found.');
    const still = (await call(owner, 'GET', '/ai/outreach-log')).json() as { id: number; status: string }[];
    expect(still.find((e) => e.id === pending.id)!.status).toBe('pending_approval');
    expect((await server.app.inject({ method: 'GET', url: '/api/ai/outreach-log' })).statusCode).toBe(401);
  });

  it.each([
    [
      'a rule switch that is not a boolean',
      'PUT',
      '/ai/outreach-rules/1',
      { enabled: 'yes' },
      'Say whether the rule is on or off.',
    ],
    [
      'a decision that is not a boolean',
      'POST',
      '/ai/outreach-log/1/approve',
      {},
      'Say whether to send or dismiss this message.',
    ],
    [
      'a limit of zero',
      'GET',
      '/ai/outreach-log?limit=0',
      undefined,
      'The limit must be a whole number from 1 to 100.',
    ],
    [
      'a limit that is not a number',
      'GET',
      '/ai/outreach-log?limit=ten',
      undefined,
      'The limit must be a whole number from 1 to 100.',
    ],
    [
      'an id that is not a number',
      'PUT',
      '/ai/outreach-rules/abc',
      { enabled: true },
      'That is not a valid record id.',
    ],
  ] as const)('refuses %s with a sentence', async (_, method, url, payload, sentence) => {
    const me = await bearerFor(server.app, 'licensed@demo.nuvo.test');
    const answer = await call(me, method, url, payload);
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toBe(sentence);
  });
});
