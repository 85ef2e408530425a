import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import type { JobRow, JobRunner, JobStatus } from './runner.js';

/** A job as the workflows page shows it. */
export const WORKFLOW_STATUS: Record<JobStatus, string> = {
  queued: 'running',
  running: 'running',
  waiting: 'paused',
  done: 'completed',
  failed: 'failed',
  cancelled: 'cancelled',
};

export function workflowView(runner: JobRunner, job: JobRow, withSteps: boolean): Fields {
  const definition = runner.definition(job.workflow);
  const base: Fields = {
    id: job.id,
    label: job.label,
    workflow: job.workflow,
    status: WORKFLOW_STATUS[job.status],
    created_at: job.created_at,
    updated_at: job.updated_at,
    current_step: job.current_step,
    task_id: job.task_id,
    error_message: job.error_message,
    failure_kind: job.failure_kind,
  };
  if (!withSteps || !definition) return base;
  const logged = new Map(runner.steps(job.id).map((row) => [row.step_number, row]));
  base.steps = definition.steps.map((step, index) => {
    const row = logged.get(index + 1);
    const status = !row ? 'pending' : row.status === 'approved' ? 'pending' : row.status;
    return {
      step_number: index + 1,
      description: step.description,
      tool_name: step.tool,
      needs_approval: step.approval === true,
      status: job.status === 'cancelled' && status === 'awaiting_approval' ? 'pending' : status,
    };
  });
  return base;
}

export function listJobs(db: Db, therapistId: number, status: string | null): JobRow[] {
  const wanted = Object.entries(WORKFLOW_STATUS)
    .filter(([, shown]) => shown === status)
    .map(([job]) => job);
  if (status && wanted.length === 0) return [];
  const filter = status ? `AND status IN (${wanted.map(() => '?').join(', ')})` : '';
  return db
    .prepare(`SELECT * FROM agent_jobs WHERE therapist_id = ? ${filter} ORDER BY created_at DESC, id DESC LIMIT 50`)
    .all(therapistId, ...wanted) as JobRow[];
}
