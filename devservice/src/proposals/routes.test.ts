import type { FastifyInstance } from 'fastify';
import { DateTime } from 'luxon';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startFakeModelServer } from '../ai/testing.js';
import { buildServer } from '../server.js';
import { setSupervisor } from '../sessions/queues.js';
import { bearerOf, makeClinician, makePatient, makeSession, testConfig } from '../testing.js';
import { createProposal } from './store.js';

let app: FastifyInstance;
let me: Record<string, string>;
let therapistId: number;

const call = (method: 'GET' | 'POST' | 'PUT', url: string, payload?: object, headers = me) =>
  app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });
const decide = (id: string, payload: object, headers = me) =>
  call('POST', `/assistant/proposals/${id}/decision`, payload, headers);

function proposal(kind = 'overdue_assessment', owner = therapistId): string {
  return createProposal(app.db, owner, {
    kind,
    title: 'Send Maya a PHQ-9',
    summary: 'Last scored 6 weeks ago.',
    recommendation: 'Send it through the portal.',
    actions: [{ type: 'send_assessment', label: 'Send PHQ-9' }],
  });
}

beforeEach(() => {
  app = buildServer(testConfig());
  therapistId = makeClinician(app.db);
  me = bearerOf(app, therapistId);
});
afterEach(() => app.close());

describe('proposal decisions', () => {
  it('accepting runs the work once and leaves the result and a timeline; the proposal leaves "needs you"', async () => {
    const id = proposal();
    expect((await call('GET', '/assistant/needs-you')).json().proposals.map((p: { id: string }) => p.id)).toEqual([id]);

    const answer = await decide(id, { decision: 'accept' });
    expect(answer.statusCode).toBe(200);
    const done = answer.json().proposal;
    expect(done.status).toBe('done');
    expect(done.result_md).toContain('Send PHQ-9');
    expect(done.events.map((e: { event_type: string }) => e.event_type)).toEqual([
      'proposed',
      'accepted',
      'executing',
      'done',
    ]);

    expect((await call('GET', '/assistant/needs-you')).json().proposals).toEqual([]);
    expect((await call('GET', '/assistant/proposals')).json().proposals[0]).toMatchObject({ id, status: 'done' });
  });

  it('reiterating replaces the proposal with a revised one that carries the feedback', async () => {
    const id = proposal();
    const answer = await decide(id, { decision: 'reiterate', feedback: '  Send GAD-7 too ' });
    const revised = answer.json().proposal;
    expect(revised).toMatchObject({ status: 'proposed', supersedes: id, kind: 'overdue_assessment' });
    expect(revised.summary_md).toContain('Send GAD-7 too');
    const listed = (await call('GET', '/assistant/proposals')).json().proposals.map((p: { id: string }) => p.id);
    expect(listed).toEqual([revised.id]);
    expect((await decide(id, { decision: 'accept' })).statusCode).toBe(409);
  });

  it('deny declines without running anything', async () => {
    const id = proposal();
    const declined = (await decide(id, { decision: 'deny' })).json().proposal;
    expect(declined).toMatchObject({ status: 'declined', result_md: null });
  });

  it.each([
    ['another clinician’s proposal', 'other', { decision: 'accept' }, 404, 'Proposal not found.'],
    ['an unknown decision', 'mine', { decision: 'approve' }, 400, 'Choose accept, deny or reiterate.'],
    ['no decision', 'mine', {}, 400, 'Choose accept, deny or reiterate.'],
    [
      'reiterate without feedback',
      'mine',
      { decision: 'reiterate', feedback: '   ' },
      400,
      'Tell Nuvo what to change before re-proposing.',
    ],
    ['a decided proposal', 'decided', { decision: 'deny' }, 409, 'This proposal has already been decided.'],
  ])('refuses %s', async (_label, whose, body, status, error) => {
    const other = makeClinician(app.db);
    const id = whose === 'other' ? proposal('overdue_assessment', other) : proposal();
    if (whose === 'decided') await decide(id, { decision: 'accept' });
    const answer = await decide(id, body);
    expect(answer.statusCode).toBe(status);
    expect(answer.json().error).toBe(error);
    if (whose === 'other')
      expect(
        (await call('GET', '/assistant/needs-you', undefined, bearerOf(app, other))).json().proposals[0].status,
      ).toBe('proposed');
  });
});

describe('no-show follow-up as a proposal', () => {
  it('approving queues the drafts, says nothing was delivered, and stops the same no-shows being drafted again', async () => {
    const client = makePatient(app.db, therapistId, { first_name: 'Dana', last_name: 'Wu' });
    app.db
      .prepare(
        `INSERT INTO appointments (therapist_id, patient_id, appointment_type, scheduled_start, duration_minutes, status, created_at, updated_at)
         VALUES (?, ?, 'individual', ?, 50, 'no_show', ?, ?)`,
      )
      .run(
        therapistId,
        client.id,
        DateTime.utc().minus({ hours: 20 }).toISO(),
        DateTime.utc().toISO(),
        DateTime.utc().toISO(),
      );
    const drafted = (await call('POST', '/assistant/no-show/run', {})).json().proposal;
    expect(drafted).toMatchObject({ kind: 'no_show_followup', status: 'proposed' });
    expect(drafted.proposed_actions).toHaveLength(1);

    const done = (await decide(drafted.id, { decision: 'accept' })).json().proposal;
    expect(done.status).toBe('done');
    expect(done.result_md).toMatch(/^Queued 1 re-engagement message\./);
    expect(done.result_md).toContain('nothing has been delivered');
    expect((await call('POST', '/assistant/no-show/run', {})).json()).toEqual({
      message: 'No recent no-shows need re-engagement right now.',
    });
  });
});

describe('session closeout', () => {
  it('is made once from a signed note and approved with an honest billing line', async () => {
    const client = makePatient(app.db, therapistId, { display_name: 'Maya Chen', insurance_payer_name: 'Aetna' });
    const sessionId = makeSession(app.db, client.id, {
      signed: true,
      fields: {
        cpt_code: '90837',
        icd10_codes: 'F41.1, F32.1',
        assessment: 'Client reports fewer panic episodes this week. Sleep still poor.',
        plan: 'Continue CBT. Homework: thought log daily.',
      },
    });
    const first = await call('GET', `/assistant/post-session/${sessionId}`);
    expect(first.statusCode).toBe(200);
    const proposal = first.json().proposal;
    expect(proposal.kind).toBe('post_session');
    expect(proposal.closeout).toMatchObject({
      clinical_note: 'Signed and locked',
      progress: 'Client reports fewer panic episodes this week.',
      homework: 'Homework: thought log daily.',
      risk_level: null,
      risk_flag: null,
      cpt_code: '90837',
      icd10_codes: ['F41.1', 'F32.1'],
      billing_route: 'Insurance: Aetna',
      billing_state: 'No billing draft',
      next_appointment: null,
    });
    expect((await call('GET', `/assistant/post-session/${sessionId}`)).json().proposal.id).toBe(proposal.id);

    const revised = (await decide(proposal.id, { decision: 'reiterate', feedback: 'Mention the sleep work' })).json()
      .proposal;
    expect((await call('GET', `/assistant/post-session/${sessionId}`)).json().proposal.id).toBe(revised.id);
    const done = (await decide(revised.id, { decision: 'accept' })).json().proposal;
    expect(done.result_md).toContain('nothing is submitted automatically');
  });

  it.each([
    ['an undecided closeout is set aside', 'undecided', 'declined'],
    ['an accepted closeout stays the record', 'accepted', 'done'],
  ])('after a returned note is signed again, %s and a fresh one describes the new text', async (_l, first, kept) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      const supervisor = makeClinician(app.db);
      setSupervisor(app.db, therapistId, supervisor);
      const client = makePatient(app.db, therapistId);
      const note = (assessment: string) => ({
        note_format: 'SOAP',
        subjective: 'Check-in.',
        assessment,
        plan: 'Continue.',
      });
      const path = `/patients/${client.id}/sessions`;
      const session = (await call('POST', path, { ...note('Mood low all week.'), signed_at: 'now' })).json();
      const before = (await call('GET', `/assistant/post-session/${session.id}`)).json().proposal;
      expect(before.closeout.progress).toBe('Mood low all week.');
      if (first === 'accepted') await decide(before.id, { decision: 'accept' });

      vi.setSystemTime(Date.now() + 60_000);
      const boss = bearerOf(app, supervisor);
      await call('POST', `/practice/cosigns/${session.id}/reject`, { note: 'Describe the response.' }, boss);
      // Returned and not yet signed again: nothing to close out.
      expect((await call('GET', `/assistant/post-session/${session.id}`)).statusCode).toBe(409);
      vi.setSystemTime(Date.now() + 60_000);
      await call('PUT', `${path}/${session.id}`, { ...note('Mood lifting after the walks.'), signed_at: 'now' });

      const [after, again] = [
        (await call('GET', `/assistant/post-session/${session.id}`)).json().proposal,
        (await call('GET', `/assistant/post-session/${session.id}`)).json().proposal,
      ];
      expect(after).toMatchObject({ status: 'proposed', closeout: { progress: 'Mood lifting after the walks.' } });
      expect(again.id).toBe(after.id);

      const earlier = (await call('GET', '/assistant/proposals'))
        .json()
        .proposals.find((p: { id: string }) => p.id === before.id);
      expect(earlier.status).toBe(kept);
      const events = earlier.events.map((e: { event_type: string }) => e.event_type);
      if (first === 'accepted') {
        // Its approved work ran once, when it was approved, and is not touched again.
        expect(events).toEqual(['proposed', 'accepted', 'executing', 'done']);
        expect(after.supersedes).toBeNull();
      } else {
        expect(events).toEqual(['proposed', 'declined']);
        expect(earlier.events[1].detail).toMatch(/signed again/);
        expect(after.supersedes).toBe(before.id);
      }
      const waiting = (await call('GET', '/assistant/needs-you')).json().proposals.map((p: { id: string }) => p.id);
      expect(waiting).toEqual([after.id]);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['returned and not yet signed again', false, 'Sign the note first. The closeout is prepared from the signed note.'],
    ['signed again since', true, /^The note was signed again after this closeout was prepared\./],
  ])(
    'a closeout approved from a list after its note was %s fails instead of becoming the record',
    async (_l, resign, error) => {
      vi.useFakeTimers({ toFake: ['Date'] });
      try {
        const supervisor = makeClinician(app.db);
        setSupervisor(app.db, therapistId, supervisor);
        const client = makePatient(app.db, therapistId);
        const path = `/patients/${client.id}/sessions`;
        const note = (assessment: string) => ({
          note_format: 'SOAP',
          subjective: 'Check-in.',
          assessment,
          plan: 'Continue.',
        });
        const session = (await call('POST', path, { ...note('Mood low all week.'), signed_at: 'now' })).json();
        const stale = (await call('GET', `/assistant/post-session/${session.id}`)).json().proposal;
        vi.setSystemTime(Date.now() + 60_000);
        await call(
          'POST',
          `/practice/cosigns/${session.id}/reject`,
          { note: 'Describe the response.' },
          bearerOf(app, supervisor),
        );
        vi.setSystemTime(Date.now() + 60_000);
        if (resign)
          await call('PUT', `${path}/${session.id}`, { ...note('Mood lifting after the walks.'), signed_at: 'now' });

        // Straight from "Needs you", without opening the note.
        const decided = (await decide(stale.id, { decision: 'accept' })).json().proposal;
        expect(decided.status).toBe('failed');
        expect(decided.error).toMatch(error);
        if (!resign) return;
        const fresh = (await call('GET', `/assistant/post-session/${session.id}`)).json().proposal;
        expect(fresh).toMatchObject({ status: 'proposed', closeout: { progress: 'Mood lifting after the walks.' } });
        expect(fresh.id).not.toBe(stale.id);
      } finally {
        vi.useRealTimers();
      }
    },
  );

  it.each([
    ['an unsigned note', 'unsigned', 409, 'Sign the note first. The closeout is prepared from the signed note.'],
    ['another clinician’s note', 'other', 404, 'Session not found.'],
  ])('refuses %s', async (_label, which, status, error) => {
    const owner = which === 'other' ? makeClinician(app.db) : therapistId;
    const client = makePatient(app.db, owner);
    const sessionId = makeSession(app.db, client.id, { signed: which === 'other', fields: { plan: 'Continue.' } });
    const answer = await call('GET', `/assistant/post-session/${sessionId}`);
    expect(answer.statusCode).toBe(status);
    expect(answer.json().error).toBe(error);
  });
});

describe('revising a closeout with a model configured', () => {
  it.each([
    {
      name: 'the model reworks the text and the follow-up; the record’s facts stay',
      scenario: {
        kind: 'complete' as const,
        content: JSON.stringify({
          summary: 'Panic episodes fewer; sleep remains poor and was the focus of homework.',
          recommendation: 'Approve, and review the sleep diary first next time.',
          follow_up_task: 'Review the sleep diary at the start of the next session.',
          cpt_code: '90791',
        }),
      },
    },
    {
      name: 'the model is down: the decision fails and the closeout waits',
      scenario: { kind: 'refuse' as const, status: 500, message: 'boom' },
    },
  ])('$name', async ({ scenario }) => {
    const fake = await startFakeModelServer();
    const ai = buildServer(testConfig({ aiEndpoint: fake.url }));
    try {
      const owner = makeClinician(ai.db);
      const headers = bearerOf(ai, owner);
      const client = makePatient(ai.db, owner, { insurance_payer_name: 'Aetna' });
      const sessionId = makeSession(ai.db, client.id, {
        signed: true,
        fields: { cpt_code: '90837', assessment: 'Fewer panic episodes. Sleep poor.', plan: 'Homework: thought log.' },
      });
      const get = (url: string) => ai.inject({ method: 'GET', url: `/api${url}`, headers });
      const first = (await get(`/assistant/post-session/${sessionId}`)).json().proposal;
      fake.scenario = scenario;
      const answer = await ai.inject({
        method: 'POST',
        url: `/api/assistant/proposals/${first.id}/decision`,
        headers,
        payload: { decision: 'reiterate', feedback: 'Focus on the sleep work' },
      });
      const sent = JSON.stringify(fake.requests[0]?.body.messages);
      expect(sent).toContain('Focus on the sleep work');
      expect(sent).toContain('Fewer panic episodes.');

      if (scenario.kind === 'refuse') {
        expect(answer.statusCode).toBe(502);
        expect(answer.json().error).toBe('The AI service could not handle this request.');
        expect((await get(`/assistant/post-session/${sessionId}`)).json().proposal).toMatchObject({
          id: first.id,
          status: 'proposed',
        });
        return;
      }
      const revised = answer.json().proposal;
      expect(revised).toMatchObject({
        status: 'proposed',
        supersedes: first.id,
        recommendation: 'Approve, and review the sleep diary first next time.',
        closeout: {
          ...first.closeout,
          follow_up_task: 'Review the sleep diary at the start of the next session.',
        },
      });
      expect(revised.closeout.cpt_code).toBe('90837');
      expect(revised.summary_md).toMatch(/^Panic episodes fewer;.*\*\*You asked:\*\* Focus on the sleep work$/s);
      expect(revised.proposed_actions).toContainEqual({
        type: 'add_task',
        label: 'Follow-up: Review the sleep diary at the start of the next session.',
      });
    } finally {
      await ai.close();
      await fake.close();
    }
  });

  it('a second revision builds on the first rather than on the record’s first draft', async () => {
    const fake = await startFakeModelServer();
    const ai = buildServer(testConfig({ aiEndpoint: fake.url }));
    try {
      const owner = makeClinician(ai.db);
      const headers = bearerOf(ai, owner);
      const client = makePatient(ai.db, owner);
      const sessionId = makeSession(ai.db, client.id, {
        signed: true,
        fields: { assessment: 'Fewer panic episodes. Sleep poor.', plan: 'Homework: thought log.' },
      });
      const reiterate = async (id: string, feedback: string, content: object) => {
        fake.scenario = { kind: 'complete', content: JSON.stringify(content) };
        const answer = await ai.inject({
          method: 'POST',
          url: `/api/assistant/proposals/${id}/decision`,
          headers,
          payload: { decision: 'reiterate', feedback },
        });
        return answer.json().proposal;
      };
      const first = (
        await ai.inject({ method: 'GET', url: `/api/assistant/post-session/${sessionId}`, headers })
      ).json().proposal;
      const once = await reiterate(first.id, 'Focus on sleep', {
        summary: 'Sleep is the focus; panic eased.',
        recommendation: 'Approve and review sleep next time.',
        follow_up_task: 'Check the sleep diary.',
      });
      // The model leaves the follow-up out this time: the one the clinician already sees stays.
      const twice = await reiterate(once.id, 'Shorter', { summary: 'Sleep focus.' });

      const asked = JSON.stringify(fake.requests[1]?.body.messages);
      expect(asked).toContain('Current summary:\\nSleep is the focus; panic eased.');
      expect(asked).toContain('Current recommendation: Approve and review sleep next time.');
      expect(asked).toContain('Follow-up task: Check the sleep diary.');
      expect(asked).not.toContain('You asked');
      expect(twice.closeout.follow_up_task).toBe('Check the sleep diary.');
      expect(twice.summary_md).toBe('Sleep focus.\n\n**You asked:** Shorter');
    } finally {
      await ai.close();
      await fake.close();
    }
  });
});
