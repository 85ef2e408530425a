import type { AiProvider } from '../ai/provider.js';
import type { Db } from '../db.js';
import { ApiError, conflict, type Fields, notFound } from '../http.js';
import type { AgentEvents } from './events.js';

/**
 * What a step does besides producing its output, which decides what happens when a crash
 * interrupts it (see README.md):
 * - "none": reads and drafts only; run again.
 * - "record": writes this database, synchronously, in the same transaction that marks it done;
 *   an interrupted one wrote nothing, so it is run again.
 * - "outside": reaches past this database; an interrupted one may have acted, so it fails
 *   with a sentence instead of running twice.
 */
export type Effect = 'none' | 'record' | 'outside';

export interface StepContext {
  db: Db;
  ai: AiProvider;
  therapistId: number;
  input: Fields;
  /** Outputs of the steps before, by step number. */
  outputs: Record<number, Fields>;
  signal: AbortSignal;
}

export interface StepDef {
  description: string;
  tool: string;
  /** The step waits for the clinician's approval before it runs. */
  approval?: boolean;
  effect: Effect;
  /** "record" steps must answer synchronously: they run inside the transaction that logs them. */
  run: (context: StepContext) => Fields | Promise<Fields>;
}

export interface WorkflowDef {
  label: string;
  steps: readonly StepDef[];
  /** The finished job's result text, from the step outputs. */
  result: (outputs: Record<number, Fields>) => string;
}

export type JobStatus = 'queued' | 'running' | 'waiting' | 'done' | 'failed' | 'cancelled';

export interface JobRow {
  id: number;
  therapist_id: number;
  key: string;
  workflow: string;
  label: string;
  task_id: number | null;
  goal_id: number | null;
  input: string;
  status: JobStatus;
  current_step: number;
  step_count: number;
  result_text: string | null;
  error_message: string | null;
  failure_kind: string | null;
  created_at: string;
  updated_at: string;
}

export interface NewJob {
  key: string;
  workflow: string;
  label: string;
  taskId?: number | null;
  goalId?: number | null;
  input?: Fields;
}

export const INTERRUPTED_OUTSIDE =
  'The service stopped while this step was running. It was not run again, so nothing is done twice; check its result before starting it again.';
export const UNKNOWN_WORKFLOW = 'This kind of work is no longer known to the service.';
export const STEP_FAILED = 'This step stopped with an error.';

/** Queues a job once per key; a second call with the same key answers the first job. */
export function insertJob(db: Db, therapistId: number, job: NewJob, stepCount: number): JobRow {
  const at = stamp();
  db.prepare(
    `INSERT INTO agent_jobs (therapist_id, key, workflow, label, task_id, goal_id, input, step_count, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (key) DO NOTHING`,
  ).run(
    therapistId,
    job.key,
    job.workflow,
    job.label,
    job.taskId ?? null,
    job.goalId ?? null,
    JSON.stringify(job.input ?? {}),
    stepCount,
    at,
    at,
  );
  return db.prepare('SELECT * FROM agent_jobs WHERE key = ?').get(job.key) as JobRow;
}

/** Told after every change of a job, so the task and workflow views can be sent to the clinician. */
export type JobListener = (job: JobRow) => void;

const stamp = () => new Date().toISOString();

/**
 * The background worker: one job at a time, each step logged under its (job, step) key before
 * and after it runs, so a restart picks up exactly where the log says.
 */
export class JobRunner {
  private timer: NodeJS.Timeout | null = null;
  private running: Promise<void> | null = null;
  private readonly aborts = new Map<number, AbortController>();
  private readonly beforeTick: (() => void)[] = [];

  constructor(
    private readonly db: Db,
    private readonly ai: AiProvider,
    readonly events: AgentEvents,
    private readonly workflows: Readonly<Record<string, WorkflowDef>>,
    private readonly onChange: JobListener = () => {},
  ) {}

  /** Work to do before each pass: picking up new tasks, standing orders that are due. */
  addTickWork(work: () => void): void {
    this.beforeTick.push(work);
  }

  /**
   * At start-up every "running" job was interrupted by the stop: it goes back to the queue and
   * resumes from its step log.
   */
  recover(): void {
    const rows = this.db.prepare("SELECT * FROM agent_jobs WHERE status = 'running'").all() as JobRow[];
    for (const row of rows) this.setStatus(row.id, 'queued');
  }

  enqueue(therapistId: number, job: NewJob): number {
    const row = insertJob(this.db, therapistId, job, this.workflows[job.workflow]?.steps.length ?? 0);
    this.onChange(row);
    return row.id;
  }

  job(id: number): JobRow | undefined {
    return this.db.prepare('SELECT * FROM agent_jobs WHERE id = ?').get(id) as JobRow | undefined;
  }

  ownJob(therapistId: number, id: number): JobRow {
    const row = this.job(id);
    if (!row || row.therapist_id !== therapistId) throw notFound('Workflow not found.');
    return row;
  }

  definition(name: string): WorkflowDef | undefined {
    return this.workflows[name];
  }

  /**
   * Lets a paused step run. Approving a step that already ran, or is already approved, changes
   * nothing, so a retried approval never runs a step twice.
   */
  approve(therapistId: number, jobId: number, stepNumber: number): { already: boolean } {
    const approved = this.db.transaction(() => {
      const job = this.ownJob(therapistId, jobId);
      const step = this.stepRow(jobId, stepNumber);
      if (step && step.status !== 'awaiting_approval') return false;
      if (job.status !== 'waiting' || job.current_step !== stepNumber || !step) {
        throw conflict('not_waiting', 'That step is not waiting for your approval.');
      }
      this.db
        .prepare("UPDATE agent_job_steps SET status = 'approved' WHERE job_id = ? AND step_number = ?")
        .run(jobId, stepNumber);
      this.setStatus(jobId, 'queued');
      return true;
    })();
    return { already: !approved };
  }

  cancel(therapistId: number, jobId: number): void {
    const job = this.ownJob(therapistId, jobId);
    if (job.status === 'done' || job.status === 'failed' || job.status === 'cancelled') return;
    this.setStatus(jobId, 'cancelled');
    this.aborts.get(jobId)?.abort();
  }

  start(intervalMs = 250): void {
    if (this.timer) return;
    this.recover();
    this.timer = setInterval(() => void this.tick(), intervalMs);
    this.timer.unref();
  }

  /** Stops taking work and waits for the step in hand. */
  async stop(): Promise<void> {
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
    await this.running;
  }

  /** One pass: the tick work, then every job that can run, until none is left. */
  tick(): Promise<void> {
    if (this.running) return this.running;
    this.running = (async () => {
      try {
        for (const work of this.beforeTick) work();
        while (await this.runNext()) {
          // until the queue is empty
        }
      } finally {
        this.running = null;
      }
    })();
    return this.running;
  }

  /** Claims the oldest queued job and runs it until it finishes, fails or waits. */
  async runNext(): Promise<boolean> {
    const row = this.db.prepare("SELECT * FROM agent_jobs WHERE status = 'queued' ORDER BY id LIMIT 1").get() as
      JobRow | undefined;
    if (!row) return false;
    await this.runJob(row);
    return true;
  }

  private async runJob(job: JobRow): Promise<void> {
    const definition = this.workflows[job.workflow];
    if (!definition) {
      this.fail(job.id, null, 'Workflow', UNKNOWN_WORKFLOW);
      return;
    }
    this.setStatus(job.id, 'running');
    const input = JSON.parse(job.input) as Fields;
    const outputs = this.outputsOf(job.id);
    const controller = new AbortController();
    this.aborts.set(job.id, controller);
    try {
      for (let n = job.current_step; n <= definition.steps.length; n++) {
        if (this.job(job.id)?.status !== 'running') return;
        const step = definition.steps[n - 1]!;
        const logged = this.stepRow(job.id, n);
        if (logged?.status === 'completed') continue;
        if (logged?.status === 'running' && step.effect === 'outside') {
          this.fail(job.id, n, stepKind(n, step), INTERRUPTED_OUTSIDE);
          return;
        }
        if (step.approval && !logged) {
          this.db.transaction(() => {
            this.db
              .prepare("INSERT INTO agent_job_steps (job_id, step_number, status) VALUES (?, ?, 'awaiting_approval')")
              .run(job.id, n);
            this.db.prepare('UPDATE agent_jobs SET current_step = ? WHERE id = ?').run(n, job.id);
            this.setStatus(job.id, 'waiting');
          })();
          return;
        }
        if (logged?.status === 'awaiting_approval') {
          this.setStatus(job.id, 'waiting');
          return;
        }
        this.db.transaction(() => {
          this.db
            .prepare(
              `INSERT INTO agent_job_steps (job_id, step_number, status, attempts, started_at) VALUES (?, ?, 'running', 1, ?)
               ON CONFLICT (job_id, step_number) DO UPDATE SET status = 'running', attempts = attempts + 1, started_at = excluded.started_at`,
            )
            .run(job.id, n, stamp());
          this.db
            .prepare('UPDATE agent_jobs SET current_step = ?, updated_at = ? WHERE id = ?')
            .run(n, stamp(), job.id);
        })();
        this.changed(job.id);
        const context: StepContext = {
          db: this.db,
          ai: this.ai,
          therapistId: job.therapist_id,
          input,
          outputs,
          signal: controller.signal,
        };
        try {
          if (step.effect === 'record') {
            this.db.transaction(() => {
              const output = step.run(context);
              if (output instanceof Promise) throw new Error('A step that writes records must finish at once.');
              this.complete(job.id, n, output);
              outputs[n] = output;
            })();
          } else {
            const output = await step.run(context);
            if (this.job(job.id)?.status !== 'running') return;
            this.complete(job.id, n, output);
            outputs[n] = output;
          }
        } catch (error) {
          if (this.job(job.id)?.status !== 'running') return;
          this.fail(job.id, n, stepKind(n, step), error instanceof ApiError ? error.message : STEP_FAILED);
          return;
        }
        this.changed(job.id);
      }
      this.db
        .prepare(
          "UPDATE agent_jobs SET status = 'done', result_text = ?, updated_at = ? WHERE id = ? AND status = 'running'",
        )
        .run(definition.result(outputs), stamp(), job.id);
      this.changed(job.id);
    } finally {
      this.aborts.delete(job.id);
    }
  }

  stepRow(jobId: number, stepNumber: number): { status: string; attempts: number } | undefined {
    return this.db
      .prepare('SELECT status, attempts FROM agent_job_steps WHERE job_id = ? AND step_number = ?')
      .get(jobId, stepNumber) as { status: string; attempts: number } | undefined;
  }

  steps(jobId: number): { step_number: number; status: string; attempts: number; output: string | null }[] {
    return this.db
      .prepare(
        'SELECT step_number, status, attempts, output FROM agent_job_steps WHERE job_id = ? ORDER BY step_number',
      )
      .all(jobId) as { step_number: number; status: string; attempts: number; output: string | null }[];
  }

  private outputsOf(jobId: number): Record<number, Fields> {
    const outputs: Record<number, Fields> = {};
    for (const row of this.steps(jobId)) {
      if (row.status === 'completed' && row.output) outputs[row.step_number] = JSON.parse(row.output) as Fields;
    }
    return outputs;
  }

  private complete(jobId: number, stepNumber: number, output: Fields): void {
    this.db
      .prepare(
        "UPDATE agent_job_steps SET status = 'completed', output = ?, finished_at = ? WHERE job_id = ? AND step_number = ?",
      )
      .run(JSON.stringify(output), stamp(), jobId, stepNumber);
  }

  private fail(jobId: number, stepNumber: number | null, kind: string, message: string): void {
    this.db.transaction(() => {
      if (stepNumber !== null) {
        this.db
          .prepare("UPDATE agent_job_steps SET status = 'failed', finished_at = ? WHERE job_id = ? AND step_number = ?")
          .run(stamp(), jobId, stepNumber);
      }
      this.db
        .prepare(
          "UPDATE agent_jobs SET status = 'failed', error_message = ?, failure_kind = ?, updated_at = ? WHERE id = ?",
        )
        .run(message, kind, stamp(), jobId);
    })();
    this.changed(jobId);
  }

  private setStatus(jobId: number, status: JobStatus): void {
    this.db.prepare('UPDATE agent_jobs SET status = ?, updated_at = ? WHERE id = ?').run(status, stamp(), jobId);
    this.changed(jobId);
  }

  private changed(jobId: number): void {
    const row = this.job(jobId);
    if (row) this.onChange(row);
  }
}

const stepKind = (n: number, step: StepDef) => `Step ${n} (${step.description})`;
