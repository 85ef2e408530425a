import { describe, expect, it } from 'vitest';
import { bearerOf, makeClinician, makePatient, testServer } from '../testing.js';
import { goalsIn, NO_GOALS } from './planImport.js';

const server = testServer();

const events = (body: string) =>
  body
    .split('\n\n')
    .filter((b) => b.startsWith('data: ') && b !== 'data: [DONE]')
    .map((b) => JSON.parse(b.slice(6)) as Record<string, unknown>);

describe('consults kept on the service', () => {
  it('answers with a client as context, keeps the conversation, and refuses what is not theirs', async () => {
    const { app, call } = server;
    const me = makeClinician(app.db);
    const client = makePatient(app.db, me, {
      display_name: 'Nora Lind',
      first_name: 'Nora',
      last_name: 'Lind',
      presenting_concerns: 'Panic',
    });
    const headers = bearerOf(app, me);
    const ask = (message: string, conversationId: number | null = null) =>
      call(headers, 'POST', '/ai/chat', {
        message,
        conversationId,
        contextType: 'patient',
        contextId: client.id,
        responseStyle: 'concise',
      });

    const first = events((await ask('Goal 1: Fewer panic attacks. What should I explore next session?')).body);
    const done = first.at(-1)!;
    expect(done).toMatchObject({ done: true });
    const answer = first
      .filter((e) => typeof e.text === 'string')
      .map((e) => e.text)
      .join('');
    expect(answer).toContain('no AI model is configured');
    const id = done.conversation_id as number;
    events((await ask('And the one after?', id)).body);

    const list = (await call(headers, 'GET', '/ai/consult-conversations?limit=60')).json();
    expect(list).toEqual([
      expect.objectContaining({ id, first_name: 'Nora', context_type: 'patient', message_count: 4, legacy: false }),
    ]);
    const history = (await call(headers, 'GET', `/ai/chat-history?limit=80&conversationId=${id}`)).json();
    expect(history.map((m: { role: string }) => m.role)).toEqual(['user', 'assistant', 'user', 'assistant']);

    const other = bearerOf(app, makeClinician(app.db));
    expect((await call(other, 'GET', `/ai/chat-history?conversationId=${id}`)).statusCode).toBe(404);
    expect(
      (await call(other, 'POST', '/ai/chat', { message: 'hi', contextType: 'patient', contextId: client.id }))
        .statusCode,
    ).toBe(404);

    expect((await call(headers, 'POST', `/ai/consult-conversations/${id}/archive`)).statusCode).toBe(200);
    expect((await call(headers, 'GET', '/ai/consult-conversations')).json()).toEqual([]);
  });

  it('a legacy consult can be read but not archived or deleted; clearing removes everything', async () => {
    const { app, call } = server;
    const me = makeClinician(app.db);
    const headers = bearerOf(app, me);
    const at = new Date().toISOString();
    const legacy = Number(
      app.db
        .prepare(
          "INSERT INTO consult_conversations (therapist_id, title, legacy, created_at, updated_at) VALUES (?, 'Old', 1, ?, ?)",
        )
        .run(me, at, at).lastInsertRowid,
    );
    expect((await call(headers, 'POST', `/ai/consult-conversations/${legacy}/archive`)).statusCode).toBe(409);
    expect((await call(headers, 'DELETE', `/ai/chat-history?conversationId=${legacy}`)).statusCode).toBe(409);
    expect((await call(headers, 'DELETE', '/ai/chat-history')).statusCode).toBe(200);
    expect((await call(headers, 'GET', '/ai/consult-conversations')).json()).toEqual([]);
  });

  it('saves plan text as goals on the current plan, or says why not', async () => {
    const { app, call } = server;
    const me = makeClinician(app.db);
    const client = makePatient(app.db, me);
    const headers = bearerOf(app, me);
    const save = (content: string) =>
      call(headers, 'POST', `/ai/treatment-plan/${client.id}/import`, { content, conversationId: 1 });
    expect((await save('**Goal 1:** Reduce panic attacks to one a week\nGoal 2: Ride the bus alone')).json()).toEqual({
      goals_created: 2,
    });
    const plan = (await call(headers, 'GET', `/treatment-plans/${client.id}`)).json();
    expect(JSON.stringify(plan)).toContain('Ride the bus alone');
    const refused = await save('Some thoughts with no goals at all.');
    expect([refused.statusCode, refused.json().error]).toEqual([422, NO_GOALS]);
  });
});

describe('goals in a consult answer', () => {
  it.each([
    ['Goal 1: Reduce panic to weekly\nGoal 2: Return to work', ['Reduce panic to weekly', 'Return to work']],
    [
      '## Treatment goals\n1. Sleep seven hours most nights\n2. Rebuild one friendship\n## Interventions\n- CBT-I',
      ['Sleep seven hours most nights', 'Rebuild one friendship'],
    ],
    ['- **Long-term goal:** Live without daily panic\n- Objective 1: breathe', ['Live without daily panic']],
    ['goal 1: Same thing here\nGoal 2: same thing here', ['Same thing here']],
    ['Goal 1: Sleep through the night. What else should we try?', ['Sleep through the night.']],
    ['Interventions: exposure, CBT', []],
  ])('%j', (text, goals) => {
    expect(goalsIn(text)).toEqual(goals);
  });
});
