import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import { WORKFLOW_STATUS } from './views.js';
import type { JobStatus } from './runner.js';

/** What Nuvo did: workflows and their steps, and standing-order checks, newest first. */
export function activity(db: Db, therapistId: number, limit: number, offset: number): Fields {
  const rows = db
    .prepare(
      `SELECT * FROM (
         SELECT 'workflow:' || j.id AS id, j.label AS title, j.created_at AS created_at, 'workflow' AS source, j.status AS status
           FROM agent_jobs j WHERE j.therapist_id = ?
         UNION ALL
         SELECT 'step:' || s.job_id || ':' || s.step_number, j.label || ': step ' || s.step_number, COALESCE(s.finished_at, s.started_at),
                'workflow_step', s.status
           FROM agent_job_steps s JOIN agent_jobs j ON j.id = s.job_id
           WHERE j.therapist_id = ? AND s.started_at IS NOT NULL
         UNION ALL
         SELECT 'goal:' || r.id, g.title, r.created_at, 'goal_run', r.outcome
           FROM agent_goal_runs r JOIN agent_goals g ON g.id = r.goal_id WHERE g.therapist_id = ?
       ) ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?`,
    )
    .all(therapistId, therapistId, therapistId, limit + 1, offset) as Fields[];
  return {
    activity: rows
      .slice(0, limit)
      .map((row) =>
        row.source === 'workflow' ? { ...row, status: WORKFLOW_STATUS[row.status as JobStatus] ?? row.status } : row,
      ),
    has_more: rows.length > limit,
  };
}
