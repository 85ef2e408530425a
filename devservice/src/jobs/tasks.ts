import type { Db } from '../db.js';
import { type Fields, notFound } from '../http.js';
import type { JobRow, JobRunner, JobStatus } from './runner.js';
import { workflowForRequest } from './workflows.js';

/** A background task's status as the clinician sees it, from the job that runs it. */
export const TASK_STATUS: Record<JobStatus, string> = {
  queued: 'queued',
  running: 'running',
  waiting: 'needs_input',
  done: 'done',
  failed: 'failed',
  cancelled: 'cancelled',
};

const ACTIVE = "('queued', 'running')";
const FINISHED = "('done', 'failed', 'needs_input')";

interface TaskRow {
  id: number;
  therapist_id: number;
  title: string;
  prompt: string | null;
  direct_action: string | null;
  context: string;
  status: string;
  created_at: string;
  read_at: string | null;
  goal_title: string | null;
  job_id: number | null;
  result_text: string | null;
  error_message: string | null;
  failure_kind: string | null;
}

const SELECT = `SELECT t.*, j.id AS job_id, j.result_text, j.error_message, j.failure_kind
  FROM agent_background_tasks t LEFT JOIN agent_jobs j ON j.task_id = t.id`;

function view(row: TaskRow): Fields {
  return {
    id: row.id,
    title: row.title,
    prompt: row.prompt,
    status: row.status,
    created_at: row.created_at,
    read_at: row.read_at,
    result_text: row.result_text,
    error_message: row.error_message,
    failure_kind: row.failure_kind,
    goal_title: row.goal_title,
    workflow_id: row.job_id,
  };
}

export function taskView(db: Db, therapistId: number, id: number): Fields {
  const row = db.prepare(`${SELECT} WHERE t.id = ? AND t.therapist_id = ?`).get(id, therapistId) as TaskRow | undefined;
  if (!row) throw notFound('Task not found.');
  return view(row);
}

export function listTasks(db: Db, therapistId: number, limit: number): Fields[] {
  const rows = db
    .prepare(`${SELECT} WHERE t.therapist_id = ? ORDER BY t.created_at DESC, t.id DESC LIMIT ?`)
    .all(therapistId, limit) as TaskRow[];
  return rows.map(view);
}

export function taskCounts(db: Db, therapistId: number): { unread: number; active: number } {
  return db
    .prepare(
      `SELECT
         COALESCE(SUM(CASE WHEN status IN ${FINISHED} AND read_at IS NULL THEN 1 ELSE 0 END), 0) AS unread,
         COALESCE(SUM(CASE WHEN status IN ${ACTIVE} THEN 1 ELSE 0 END), 0) AS active
       FROM agent_background_tasks WHERE therapist_id = ?`,
    )
    .get(therapistId) as { unread: number; active: number };
}

/** Read only once finished: a task still running has nothing to read yet. */
export function markRead(db: Db, therapistId: number, id: number): void {
  taskView(db, therapistId, id);
  db.prepare(
    `UPDATE agent_background_tasks SET read_at = ? WHERE id = ? AND therapist_id = ? AND read_at IS NULL AND status IN ${FINISHED}`,
  ).run(new Date().toISOString(), id, therapistId);
}

export function markAllRead(db: Db, therapistId: number): void {
  db.prepare(
    `UPDATE agent_background_tasks SET read_at = ? WHERE therapist_id = ? AND read_at IS NULL AND status IN ${FINISHED}`,
  ).run(new Date().toISOString(), therapistId);
}

/** Keeps the task row's status the job's, so lists and counts read one truth. */
export function syncTask(db: Db, job: JobRow): void {
  if (job.task_id === null) return;
  db.prepare('UPDATE agent_background_tasks SET status = ? WHERE id = ?').run(TASK_STATUS[job.status], job.task_id);
}

/** Tasks handed off by the assistant that have no job yet get one; the key makes this safe to repeat. */
export function enqueueNewTasks(db: Db, runner: JobRunner): void {
  const rows = db
    .prepare(
      `SELECT t.id, t.therapist_id, t.title, t.prompt, t.direct_action, t.context FROM agent_background_tasks t
       WHERE t.status = 'queued' AND NOT EXISTS (SELECT 1 FROM agent_jobs j WHERE j.task_id = t.id)`,
    )
    .all() as Pick<TaskRow, 'id' | 'therapist_id' | 'title' | 'prompt' | 'direct_action' | 'context'>[];
  for (const row of rows) {
    const direct = row.direct_action ? (JSON.parse(row.direct_action) as Fields) : null;
    const context = JSON.parse(row.context) as Fields;
    const { workflow, input } = workflowForRequest(row.prompt ?? '', direct, context);
    runner.enqueue(row.therapist_id, { key: `task:${row.id}`, workflow, label: row.title, taskId: row.id, input });
  }
}

/** Cancels the task's job, or the task itself when no job has picked it up yet. */
export function cancelTask(db: Db, runner: JobRunner, therapistId: number, id: number): void {
  const task = taskView(db, therapistId, id);
  if (typeof task.workflow_id === 'number') runner.cancel(therapistId, task.workflow_id);
  else
    db.prepare(
      `UPDATE agent_background_tasks SET status = 'cancelled' WHERE id = ? AND therapist_id = ? AND status IN ${ACTIVE}`,
    ).run(id, therapistId);
}
