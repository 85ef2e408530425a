import { DEMO_CLINICIANS } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';

const hoursAgo = (h: number) => new Date(Date.now() - h * 3_600_000).toISOString();

/**
 * What a licensed clinician's background work plausibly looks like: a finished request, one that
 * waits for approval on the workflows page, and two standing orders, one of them paused.
 */
export const jobsSeeder: Seeder = {
  name: 'background work and standing orders',
  run(db: Db) {
    const email = DEMO_CLINICIANS.find((c) => c.credential_type === 'licensed')?.email;
    const therapistId = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck().get(email) as
      number | undefined;
    if (!therapistId) return;
    const task = db.prepare(
      `INSERT INTO agent_background_tasks (therapist_id, title, prompt, context, status, created_at, read_at) VALUES (?, ?, ?, '{}', ?, ?, ?)`,
    );
    const job = db.prepare(
      `INSERT INTO agent_jobs (therapist_id, key, workflow, label, task_id, input, status, current_step, step_count, result_text, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    );
    const step = db.prepare(
      'INSERT INTO agent_job_steps (job_id, step_number, status, attempts, output, started_at, finished_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
    );

    const summary = 'Summarise what changed across my caseload this week';
    const doneTask = Number(
      task.run(therapistId, summary, summary, 'done', hoursAgo(26), hoursAgo(25)).lastInsertRowid,
    );
    const doneJob = Number(
      job.run(
        therapistId,
        `task:${doneTask}`,
        'request',
        summary,
        doneTask,
        JSON.stringify({ prompt: summary }),
        'done',
        2,
        2,
        'Three clients had sessions this week; two completed a PHQ-9, both lower than last month. One client has not been seen in five weeks and has nothing booked.',
        hoursAgo(26),
        hoursAgo(26),
      ).lastInsertRowid,
    );
    step.run(doneJob, 1, 'completed', 1, '{"clients":8}', hoursAgo(26), hoursAgo(26));
    step.run(doneJob, 2, 'completed', 1, '{"text":""}', hoursAgo(26), hoursAgo(26));

    const review = 'Run a quarterly review of my caseload';
    const waitingTask = Number(task.run(therapistId, review, review, 'needs_input', hoursAgo(3), null).lastInsertRowid);
    const waitingJob = Number(
      job.run(
        therapistId,
        `task:${waitingTask}`,
        'quarterly_review',
        review,
        waitingTask,
        JSON.stringify({ prompt: review }),
        'waiting',
        4,
        4,
        null,
        hoursAgo(3),
        hoursAgo(3),
      ).lastInsertRowid,
    );
    step.run(waitingJob, 1, 'completed', 1, '{"clients":[]}', hoursAgo(3), hoursAgo(3));
    step.run(waitingJob, 2, 'completed', 1, '{"quiet":[]}', hoursAgo(3), hoursAgo(3));
    step.run(
      waitingJob,
      3,
      'completed',
      1,
      '{"text":"No client has gone more than 30 days without a session."}',
      hoursAgo(3),
      hoursAgo(3),
    );
    step.run(waitingJob, 4, 'awaiting_approval', 0, null, null, null);

    const goal = db.prepare(
      'INSERT INTO agent_goals (therapist_id, title, description, cadence, status, action_config, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
    );
    goal.run(
      therapistId,
      'Keep in touch with quiet clients',
      'Flag anyone with no session in 30 days and nothing booked. Stay quiet if all is well.',
      'daily',
      'active',
      JSON.stringify({ create_task: true }),
      hoursAgo(24 * 12),
      hoursAgo(24 * 12),
    );
    goal.run(
      therapistId,
      'Quarterly review reminder',
      'Start a quarterly review when a client has gone quiet for a month.',
      'weekly',
      'paused',
      JSON.stringify({ start_workflow: 'quarterly_review' }),
      hoursAgo(24 * 30),
      hoursAgo(24 * 5),
    );
  },
};
