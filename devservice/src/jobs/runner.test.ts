import { spawn } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { createAiProvider } from '../ai/provider.js';
import { areas } from '../areas.js';
import { type Db, migrate, openDatabase, schemaOf } from '../db.js';
import { makeClinician, tempDir } from '../testing.js';
import { AgentEvents } from './events.js';
import { effectsTable, ranSteps, testWorkflow } from './fixtures/testWorkflow.js';
import { INTERRUPTED_OUTSIDE, JobRunner, type JobStatus, type WorkflowDef } from './runner.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const ai = createAiProvider({ endpoint: null, timeoutMs: 1000 });
const cleanups: (() => void)[] = [];
afterEach(() => {
  while (cleanups.length) cleanups.pop()!();
});

/** A database file, as the service keeps one, with a clinician; each open is its own connection. */
function fileDb(): { open: () => Db; therapistId: number } {
  const { dir, cleanup } = tempDir();
  const file = path.join(dir, 'service.db');
  const opened: Db[] = [];
  const open = () => {
    const db = openDatabase(file);
    migrate(db, schemaOf(areas));
    effectsTable(db);
    opened.push(db);
    return db;
  };
  const therapistId = makeClinician(open());
  cleanups.push(() => {
    for (const db of opened) if (db.open) db.close();
    cleanup();
  });
  return { open, therapistId };
}

const runnerOn = (db: Db, workflow: WorkflowDef = testWorkflow()) =>
  new JobRunner(db, ai, new AgentEvents(db), { test: workflow });
const statusOf = (runner: JobRunner, id: number) => runner.job(id)!.status;

/** A runner whose process "dies" at a step: the step never returns, and the connection is dropped. */
async function crashAt(open: () => Db, step: number, setup: (runner: JobRunner) => Promise<number>): Promise<number> {
  const db = open();
  const runner = runnerOn(db, testWorkflow({ step, until: new Promise<void>(() => {}) }));
  const id = await setup(runner);
  return id;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

describe('the job runner across a restart', () => {
  // Each row leaves a job in one state, restarts on a new connection, and lets the new runner work.
  const cases: {
    name: string;
    leave: (runner: JobRunner, therapistId: number) => Promise<number>;
    crashStep?: number;
    approveAfter?: boolean;
    status: JobStatus;
    ran: number[];
    error?: string;
  }[] = [
    {
      name: 'queued: runs from the start up to the approval',
      leave: async (runner, t) => runner.enqueue(t, { key: 'a', workflow: 'test', label: 'A', input: { job: 'a' } }),
      status: 'waiting',
      ran: [1, 2],
    },
    {
      name: 'running a read step: the step runs again, nothing before it does',
      crashStep: 1,
      leave: async (runner, t) => {
        const id = runner.enqueue(t, { key: 'b', workflow: 'test', label: 'B', input: { job: 'b' } });
        void runner.tick();
        await settle();
        return id;
      },
      status: 'waiting',
      ran: [1, 2],
    },
    {
      name: 'waiting for approval: still waits, and after approval finishes with no step repeated',
      leave: async (runner, t) => {
        const id = runner.enqueue(t, { key: 'c', workflow: 'test', label: 'C', input: { job: 'c' } });
        await runner.tick();
        return id;
      },
      approveAfter: true,
      status: 'done',
      ran: [1, 2, 3, 4],
    },
    {
      name: 'running a step that reaches outside: fails with a sentence instead of acting twice',
      crashStep: 3,
      leave: async (runner, t) => {
        const id = runner.enqueue(t, { key: 'd', workflow: 'test', label: 'D', input: { job: 'd' } });
        await runner.tick();
        runner.approve(t, id, 3);
        void runner.tick();
        await settle();
        return id;
      },
      status: 'failed',
      ran: [1, 2, 3],
      error: INTERRUPTED_OUTSIDE,
    },
    {
      name: 'running the last step: it runs again and the job finishes',
      crashStep: 4,
      leave: async (runner, t) => {
        const id = runner.enqueue(t, { key: 'e', workflow: 'test', label: 'E', input: { job: 'e' } });
        await runner.tick();
        runner.approve(t, id, 3);
        void runner.tick();
        await settle();
        return id;
      },
      status: 'done',
      ran: [1, 2, 3, 4],
    },
  ];

  it.each(cases)('$name', async ({ leave, crashStep, approveAfter, status, ran, error }) => {
    const { open, therapistId } = fileDb();
    const id = crashStep
      ? await crashAt(open, crashStep, (r) => leave(r, therapistId))
      : await leave(runnerOn(open()), therapistId);

    const db = open();
    const runner = runnerOn(db);
    runner.recover();
    await runner.tick();
    if (approveAfter) {
      expect(runner.approve(therapistId, id, 3)).toEqual({ already: false });
      await runner.tick();
    }
    expect(statusOf(runner, id)).toBe(status);
    const tag = runner.job(id)!.input;
    expect(ranSteps(db, JSON.parse(tag).job as never)).toEqual(ran);
    if (error) expect(runner.job(id)!.error_message).toBe(error);
  });

  it('finished and failed jobs stay as they are', async () => {
    const { open, therapistId } = fileDb();
    const first = runnerOn(open());
    const done = first.enqueue(therapistId, { key: 'done', workflow: 'test', label: 'Done', input: { job: 'done' } });
    await first.tick();
    first.approve(therapistId, done, 3);
    await first.tick();
    const lost = first.enqueue(therapistId, { key: 'lost', workflow: 'gone', label: 'Lost', input: { job: 'lost' } });
    await first.tick();

    const db = open();
    const runner = runnerOn(db);
    runner.recover();
    await runner.tick();
    expect([statusOf(runner, done), statusOf(runner, lost)]).toEqual(['done', 'failed']);
    expect(runner.job(done)!.result_text).toBe('All done.');
    expect(ranSteps(db, 'done' as never)).toEqual([1, 2, 3, 4]);
  });

  it('a retried approval, or one for a step that is not waiting, runs nothing twice', async () => {
    const { open, therapistId } = fileDb();
    const db = open();
    const runner = runnerOn(db);
    const id = runner.enqueue(therapistId, { key: 'r', workflow: 'test', label: 'R', input: { job: 'r' } });
    await runner.tick();
    expect(runner.approve(therapistId, id, 2)).toEqual({ already: true });
    expect(() => runner.approve(therapistId, id, 4)).toThrow('not waiting');
    expect(runner.approve(therapistId, id, 3)).toEqual({ already: false });
    await runner.tick();
    expect(runner.approve(therapistId, id, 3)).toEqual({ already: true });
    await runner.tick();
    expect(ranSteps(db, 'r' as never)).toEqual([1, 2, 3, 4]);
    expect(runner.enqueue(therapistId, { key: 'r', workflow: 'test', label: 'again' })).toBe(id);
    expect(() => runner.approve(makeClinician(db), id, 3)).toThrow('Workflow not found');
  });
});

describe('a killed service process', () => {
  // The worker is a real process on the same file; SIGKILL leaves whatever it had committed.
  async function killedAt(step: number, open: () => Db, therapistId: number): Promise<number> {
    const db = open();
    const runner = runnerOn(db);
    const id = runner.enqueue(therapistId, {
      key: `k${step}`,
      workflow: 'test',
      label: 'K',
      input: { job: `k${step}` },
    });
    await runner.tick();
    runner.approve(therapistId, id, 3);
    const worker = spawn(
      process.execPath,
      ['--import', 'tsx', path.join(here, 'fixtures', 'crashWorker.ts'), db.name, String(step)],
      {
        stdio: 'ignore',
      },
    );
    const deadline = Date.now() + 15_000;
    while (
      runner.stepRow(id, step)?.status !== 'running' ||
      (step === 3 && !ranSteps(db, `k${step}` as never).includes(3))
    ) {
      if (Date.now() > deadline) throw new Error('the worker never reached the step');
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    worker.kill('SIGKILL');
    await new Promise((resolve) => worker.once('exit', resolve));
    return id;
  }

  it.each([
    { step: 4, status: 'done', ran: [1, 2, 3, 4] },
    { step: 3, status: 'failed', ran: [1, 2, 3] },
  ])(
    'killed in step $step: the restarted runner ends $status with no step repeated',
    async ({ step, status, ran }) => {
      const { open, therapistId } = fileDb();
      const id = await killedAt(step, open, therapistId);
      const db = open();
      const runner = runnerOn(db);
      expect(runner.job(id)!.status).toBe('running');
      runner.recover();
      await runner.tick();
      expect(runner.job(id)!.status).toBe(status);
      expect(ranSteps(db, `k${step}` as never)).toEqual(ran);
    },
    30_000,
  );
});
