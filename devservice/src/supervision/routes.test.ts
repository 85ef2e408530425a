import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, makePatient, testConfig } from '../testing.js';
import { testRecording } from '../shared/speech.js';
import { initials, SHARE_DAYS } from './share.js';

let app: FastifyInstance;
let headers: Record<string, string>;
let trainee: number;
beforeEach(() => {
  app = buildServer(testConfig());
  trainee = makeClinician(app.db, { credential_type: 'trainee' });
  headers = bearerOf(app, trainee);
});
afterEach(() => {
  vi.useRealTimers();
  return app.close();
});

const call = (method: 'GET' | 'POST' | 'PATCH' | 'DELETE', url: string, payload?: object, as = headers) =>
  app.inject({ method, url: `/api${url}`, headers: as, ...(payload ? { payload } : {}) });

async function question(title: string, patient_id: number | null = null) {
  const added = await call('POST', '/agent/trainee/supervision-items', {
    title,
    details: '',
    source: 'manual',
    priority: 'normal',
    patient_id,
  });
  expect(added.statusCode).toBe(201);
  return added.json().id as number;
}

describe('notebook', () => {
  it('a saved page marks checked questions discussed, keeps the supervisor’s words, adds to-dos', async () => {
    const chart = makePatient(app.db, trainee, { display_name: 'Rowan Pike' });
    const covered = await question('Pacing exposure', chart.id);
    const open = await question('Self-disclosure');
    const saved = await call('POST', '/agent/trainee/supervision-session', {
      patient_id: chart.id,
      discussion_notes: 'Hold the pace; explain why.',
      discussed_item_ids: [covered],
      action_items: [{ text: 'Read on inhibitory learning', due_at: '2026-05-04' }, { text: 'Revisit the plan' }],
    });
    expect(saved.statusCode).toBe(201);
    const items = (await call('GET', '/agent/trainee/supervision-items')).json().items;
    expect(Object.fromEntries(items.map((i: { id: number; status: string }) => [i.id, i.status]))).toEqual({
      [covered]: 'discussed',
      [open]: 'open',
    });
    expect((await call('GET', '/agent/trainee/supervisor-feedback')).json().feedback).toEqual([
      expect.objectContaining({
        feedback_text: 'Hold the pace; explain why.',
        display_name: 'Rowan Pike',
        client_id: chart.client_id,
      }),
    ]);
    const actions = (await call('GET', '/agent/trainee/supervision-action-items?status=all')).json().items;
    expect(actions.map((a: { text: string; due_at: string | null }) => [a.text, a.due_at])).toEqual([
      ['Read on inhibitory learning', '2026-05-04'],
      ['Revisit the plan', null],
    ]);
  });

  it.each([
    [
      'nothing at all',
      {},
      400,
      'Nothing to save yet - jot what happened, add questions, capture supervisor notes, or add an action.',
    ],
    [
      'a to-do due on no real day',
      { action_items: [{ text: 'x', due_at: '2026-02-30' }] },
      400,
      '"due_at" must be a date (YYYY-MM-DD).',
    ],
    ['a to-do without text', { action_items: [{ text: ' ' }] }, 400, 'Each to-do needs its text.'],
    ['another clinician’s client', { patient_id: -1 }, 400, '"patient_id" must be a client id.'],
  ])('refuses %s, and saves nothing', async (_case, body, status, error) => {
    const refused = await call('POST', '/agent/trainee/supervision-session', body);
    expect([refused.statusCode, refused.json().error]).toEqual([status, error]);
    expect((await call('GET', '/agent/trainee/supervision-action-items')).json().items).toEqual([]);
  });

  it('one foreign question in a save undoes the whole save', async () => {
    const other = makeClinician(app.db);
    const theirs = (
      await call('POST', '/agent/trainee/supervision-items', { title: 'Theirs' }, bearerOf(app, other))
    ).json().id;
    const refused = await call('POST', '/agent/trainee/supervision-session', {
      discussion_notes: 'Notes',
      discussed_item_ids: [theirs],
    });
    expect(refused.statusCode).toBe(404);
    expect((await call('GET', '/agent/trainee/supervisor-feedback')).json().feedback).toEqual([]);
  });

  it.each([
    ['done', 'done', true],
    ['reopened', 'open', false],
  ])('a to-do ticked %s keeps its completion time only while done', async (_case, status, completed) => {
    await call('POST', '/agent/trainee/supervision-session', { action_items: [{ text: 'Bring a segment' }] });
    const [todo] = (await call('GET', '/agent/trainee/supervision-action-items')).json().items;
    await call('PATCH', `/agent/trainee/supervision-action-items/${todo.id}`, { status: 'done' });
    const first = (await call('GET', '/agent/trainee/supervision-action-items')).json().items[0].completed_at;
    const changed = (await call('PATCH', `/agent/trainee/supervision-action-items/${todo.id}`, { status })).json().item;
    expect(changed.status).toBe(status);
    expect(changed.completed_at).toBe(completed ? first : null);
  });

  it('the stand-in chat answers from the notebook and says it is not a model', async () => {
    await question('Self-disclosure');
    const answer = (
      await call('POST', '/agent/trainee/supervision-chat', { question: 'What is open?', messages: [] })
    ).json().answer;
    expect(answer).toMatch(/^\[Stand-in answer/);
    expect(answer).toContain('Self-disclosure');
  });
});

describe('drafting from a recorded meeting', () => {
  const upload = (audio: Buffer, type: string) => {
    const boundary = 'x-boundary';
    const head = `--${boundary}\r\nContent-Disposition: form-data; name="audio"; filename="supervision.wav"\r\nContent-Type: ${type}\r\n\r\n`;
    return app.inject({
      method: 'POST',
      url: '/api/agent/trainee/supervision-transcribe',
      headers: { ...headers, 'content-type': `multipart/form-data; boundary=${boundary}` },
      payload: Buffer.concat([Buffer.from(head), audio, Buffer.from(`\r\n--${boundary}--\r\n`)]),
    });
  };

  it('drafts from the recording’s own words, labelled as the stand-in, and proposes its plans as to-dos', async () => {
    const draft = (await upload(testRecording(), 'audio/wav')).json();
    expect(draft.summary).toMatch(/^\[Stand-in answer.*\] Client reported sleeping better/);
    expect(draft.discussion_notes).toContain('Client denied thoughts of self-harm.');
    expect(draft.action_items).toEqual(['Plan: continue the sleep log and meet again next Tuesday.']);
  });

  it.each([
    ['a recording nobody can transcribe here', Buffer.from('not a known recording'), 'audio/webm', 503],
    ['a file that is not audio', testRecording(), 'text/plain', 400],
  ])('refuses %s with a sentence', async (_case, audio, type, status) => {
    const refused = await upload(audio, type);
    expect(refused.statusCode).toBe(status);
    expect(refused.json().error).toMatch(/\.$/);
  });
});

describe('share link', () => {
  async function share() {
    const made = await call('POST', '/agent/trainee/supervision-share', {
      supervisor_name: 'Dr. Lena Ortiz',
      supervisor_email: '',
    });
    expect(made.statusCode).toBe(201);
    return made.json() as { id: number; token: string; url: string };
  }
  const open = (token: string) => app.inject({ method: 'GET', url: `/api/supervision-share/${token}` });
  const reply = (token: string, item_id: number, text = 'Hold the pace.') =>
    app.inject({
      method: 'POST',
      url: `/api/supervision-share/${token}/reply`,
      payload: { item_id, text, author_name: 'Dr. Ortiz' },
    });

  it('shows only open questions, clients by initials, and a reply lands in the notebook', async () => {
    const chart = makePatient(app.db, trainee, { display_name: 'Rowan Pike' });
    const asked = await question('Pacing exposure', chart.id);
    const covered = await question('Already covered');
    await call('POST', '/agent/trainee/supervision-session', { discussed_item_ids: [covered] });
    const link = await share();
    expect(link.url).toMatch(/\/supervision-share\/[\w-]{20,}$/);
    const seen = (await open(link.token)).json();
    expect(seen).toMatchObject({
      supervisor_name: 'Dr. Lena Ortiz',
      items: [{ id: asked, client_label: 'R.P.', title: 'Pacing exposure' }],
    });
    expect(JSON.stringify(seen)).not.toMatch(/Rowan|Pike|patient_id/);
    expect((await reply(link.token, asked)).statusCode).toBe(201);
    expect((await reply(link.token, covered)).statusCode).toBe(404);
    expect((await call('GET', '/agent/trainee/supervisor-feedback')).json().feedback).toEqual([
      expect.objectContaining({
        feedback_text: 'Hold the pace.',
        author_name: 'Dr. Ortiz',
        source: 'share_reply',
        patient_id: chart.id,
      }),
    ]);
  });

  it('keeps only the digest of the token', async () => {
    const link = await share();
    const stored = JSON.stringify(app.db.prepare('SELECT * FROM supervision_share_links').all());
    expect(stored).not.toContain(link.token);
    expect((await call('GET', '/agent/trainee/supervision-share')).json().links).toEqual([
      expect.not.objectContaining({ token: expect.anything() }),
    ]);
  });

  it.each([
    [
      'revoked',
      async (link: { id: number }) => void (await call('DELETE', `/agent/trainee/supervision-share/${link.id}`)),
    ],
    ['expired', async () => void vi.setSystemTime(Date.now() + SHARE_DAYS * 86_400_000 + 1000)],
    [
      'another supervisee’s revoke attempt fails, then the owner’s works',
      async (link: { id: number }) => {
        const stranger = bearerOf(app, makeClinician(app.db));
        expect(
          (await call('DELETE', `/agent/trainee/supervision-share/${link.id}`, undefined, stranger)).statusCode,
        ).toBe(404);
        await call('DELETE', `/agent/trainee/supervision-share/${link.id}`);
      },
    ],
  ])('a %s link neither opens nor takes replies', async (_case, end) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    const asked = await question('Caseload size');
    const link = await share();
    expect((await open(link.token)).statusCode).toBe(200);
    await end(link);
    for (const answer of [await open(link.token), await reply(link.token, asked)]) {
      expect([answer.statusCode, answer.json().error]).toEqual([410, 'This link is no longer available.']);
    }
    // A fresh sign-in: the expired case has moved the clock past the first session's life too.
    expect(
      (await call('GET', '/agent/trainee/supervision-share', undefined, bearerOf(app, trainee))).json().links,
    ).toEqual([]);
  });

  it('e-mails the link only to an address given, and says so', async () => {
    const without = await call('POST', '/agent/trainee/supervision-share', { send_email: true });
    expect([without.statusCode, without.json().error]).toEqual([400, 'Add your supervisor’s e-mail to send the link.']);
    const sent = (
      await call('POST', '/agent/trainee/supervision-share', { supervisor_email: 'lena@example.org', send_email: true })
    ).json();
    expect(sent.emailed).toBe(true);
    expect(app.outbox.latestTo('lena@example.org')?.link).toBe(sent.url);
  });

  it('an unknown token reads as gone, like a revoked one', async () => {
    expect((await open('not-a-real-token')).statusCode).toBe(410);
  });

  it.each([
    [{ display_name: 'Rowan Pike' }, 'R.P.'],
    [{ first_name: 'Élodie', last_name: 'van Dijk', display_name: 'Elodie' }, 'É.V.'],
    [{ display_name: '  ' }, 'Client'],
  ])('initials of %o', (fields, expected) => {
    expect(initials(fields)).toBe(expected);
  });
});
