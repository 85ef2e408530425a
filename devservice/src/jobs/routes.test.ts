import { describe, expect, it } from 'vitest';
import { archivePatients } from '../patients/store.js';
import { bearerOf, makeClinician, makePatient, testServer } from '../testing.js';

const server = testServer({ accessTtlSeconds: 2 });

async function until<T>(read: () => Promise<T>, ok: (value: T) => boolean, what: string): Promise<T> {
  const deadline = Date.now() + 5000;
  for (;;) {
    const value = await read();
    if (ok(value)) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** The events of a finished stream: [id or null, payload]. */
function framesOf(body: string): [number | null, Record<string, unknown>][] {
  return body
    .split('\n\n')
    .filter((block) => block.includes('data: '))
    .map((block) => {
      const id = /^id: (\d+)$/m.exec(block);
      return [id ? Number(id[1]) : null, JSON.parse(/^data: (.*)$/m.exec(block)![1]!) as Record<string, unknown>];
    });
}

describe('background tasks become workflows that pause for approval', () => {
  it('a quarterly review waits for approval, then adds a task to each quiet chart it still sees', async () => {
    const { app, call } = server;
    await app.ready();
    const me = makeClinician(app.db);
    const quiet = makePatient(app.db, me, { display_name: 'Rosa Quiet' });
    const archived = makePatient(app.db, me, { display_name: 'Ari Archived' });
    const headers = () => bearerOf(app, me);

    const created = await call(headers(), 'POST', '/agent/tasks', { prompt: 'Run a quarterly review of my caseload' });
    expect(created.statusCode).toBe(201);
    const taskId = created.json().id as number;
    const task = await until(
      async () => (await call(headers(), 'GET', `/agent/tasks/${taskId}`)).json(),
      (t) => t.status === 'needs_input',
      'the approval',
    );
    const workflow = (await call(headers(), 'GET', `/agent/workflows/${task.workflow_id}`)).json();
    expect(workflow.status).toBe('paused');
    expect(workflow.steps.map((s: { status: string }) => s.status)).toEqual([
      'completed',
      'completed',
      'completed',
      'awaiting_approval',
    ]);
    expect((await call(headers(), 'GET', '/agent/tasks/unread-count')).json()).toEqual({ unread: 1, active: 0 });

    // The chart archived while the step waited is left alone when the approval comes.
    archivePatients(app.db, me, [archived.id]);
    const approve = () => call(headers(), 'POST', `/agent/workflows/${task.workflow_id}/approve`, { stepNumber: 4 });
    expect((await approve()).statusCode).toBe(200);
    const done = await until(
      async () => (await call(headers(), 'GET', `/agent/tasks/${taskId}`)).json(),
      (t) => t.status === 'done',
      'the finish',
    );
    expect(done.result_text).toContain('Added 1 check-in task.');
    expect((await approve()).json()).toMatchObject({ already_approved: true });
    const chart = (id: number) => call(headers(), 'GET', `/patient-tasks/${id}`);
    expect(JSON.stringify((await chart(quiet.id)).json())).toContain('Quarterly review: check in');
    expect(JSON.stringify((await chart(archived.id)).json())).not.toContain('Quarterly review');

    // Another clinician sees neither the task nor the workflow.
    const other = bearerOf(app, makeClinician(app.db));
    expect((await call(other, 'GET', `/agent/tasks/${taskId}`)).statusCode).toBe(404);
    expect(
      (await call(other, 'POST', `/agent/workflows/${task.workflow_id}/approve`, { stepNumber: 4 })).statusCode,
    ).toBe(404);
  });
});

describe('the live stream', () => {
  it('resumes after the last event id, carries only its own clinician, and ends when the token expires', async () => {
    const { app, call } = server;
    await app.ready();
    const me = makeClinician(app.db);
    const other = makeClinician(app.db);
    const first = await call(bearerOf(app, me), 'POST', '/agent/tasks', { prompt: 'Summarise my week' });
    await call(bearerOf(app, other), 'POST', '/agent/tasks', { prompt: 'Another clinician private request' });
    await until(
      async () => (await call(bearerOf(app, me), 'GET', `/agent/tasks/${first.json().id as number}`)).json(),
      (t) => t.status === 'done',
      'the first task',
    );

    const all = framesOf((await call(bearerOf(app, me), 'GET', '/agent/tasks/stream')).body);
    expect(all[0]![1]).toMatchObject({ type: 'connected', unread: 1, active: 0 });
    expect(all.at(-1)![1]).toEqual({ type: 'expired' });
    const ids = all.map(([id]) => id).filter((id): id is number => id !== null);
    expect(ids.length).toBeGreaterThan(2);
    expect(JSON.stringify(all)).not.toContain('Another clinician');

    // A dropped connection comes back with the last id it saw (header, or the query the desktop
    // window uses across origins) and gets only what came after.
    const cut = ids[1]!;
    for (const resume of [
      { url: '', headers: { 'last-event-id': String(cut) } },
      { url: `?lastEventId=${cut}`, headers: {} },
    ]) {
      const response = await app.inject({
        method: 'GET',
        url: `/api/agent/tasks/stream${resume.url}`,
        headers: { ...bearerOf(app, me), ...resume.headers },
      });
      expect(
        framesOf(response.body)
          .map(([id]) => id)
          .filter((id) => id !== null),
      ).toEqual(ids.filter((id) => id > cut));
    }
  }, 20_000);

  it('refuses a stream without a session', async () => {
    const { app } = server;
    const response = await app.inject({ method: 'GET', url: '/api/agent/tasks/stream' });
    expect(response.statusCode).toBe(401);
  });
});
