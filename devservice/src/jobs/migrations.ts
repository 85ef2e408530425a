import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 540,
    name: 'durable jobs with a step log, their event log, standing orders and autonomy',
    up: `
    -- One row per piece of background work. "key" makes enqueueing idempotent: the same
    -- background task or standing-order run is never queued twice.
    CREATE TABLE agent_jobs (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      key TEXT NOT NULL UNIQUE,
      workflow TEXT NOT NULL,
      label TEXT NOT NULL,
      task_id INTEGER REFERENCES agent_background_tasks (id) ON DELETE CASCADE,
      goal_id INTEGER,
      input TEXT NOT NULL DEFAULT '{}',
      status TEXT NOT NULL DEFAULT 'queued'
        CHECK (status IN ('queued', 'running', 'waiting', 'done', 'failed', 'cancelled')),
      current_step INTEGER NOT NULL DEFAULT 1,
      step_count INTEGER NOT NULL,
      result_text TEXT,
      error_message TEXT,
      failure_kind TEXT,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX agent_jobs_runnable ON agent_jobs (status, id);
    CREATE INDEX agent_jobs_by_therapist ON agent_jobs (therapist_id, created_at);

    -- The step log: one row per step of a job, keyed by (job, step). A completed row is never
    -- run again; a "running" row found at start-up is a step a crash interrupted.
    CREATE TABLE agent_job_steps (
      job_id INTEGER NOT NULL REFERENCES agent_jobs (id) ON DELETE CASCADE,
      step_number INTEGER NOT NULL,
      status TEXT NOT NULL
        CHECK (status IN ('running', 'completed', 'failed', 'awaiting_approval', 'approved')),
      attempts INTEGER NOT NULL DEFAULT 0,
      output TEXT,
      started_at TEXT,
      finished_at TEXT,
      PRIMARY KEY (job_id, step_number)
    ) STRICT;

    -- What the live stream replays after a dropped connection: the events after the last id seen.
    CREATE TABLE agent_events (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      payload TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX agent_events_by_therapist ON agent_events (therapist_id, id);

    -- Read state and the standing order behind a task sit beside the assistant's own task row.
    ALTER TABLE agent_background_tasks ADD COLUMN read_at TEXT;
    ALTER TABLE agent_background_tasks ADD COLUMN goal_title TEXT;

    CREATE TABLE agent_goals (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      title TEXT NOT NULL,
      description TEXT NOT NULL,
      cadence TEXT NOT NULL CHECK (cadence IN ('hourly', 'daily', 'weekly', 'ongoing')),
      status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'paused', 'archived')),
      action_config TEXT,
      patient_id INTEGER,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    -- One row per check: "slot" names the cadence period it covers, so a period is checked once.
    CREATE TABLE agent_goal_runs (
      id INTEGER PRIMARY KEY,
      goal_id INTEGER NOT NULL REFERENCES agent_goals (id) ON DELETE CASCADE,
      slot TEXT NOT NULL,
      outcome TEXT NOT NULL,
      detail TEXT NOT NULL DEFAULT '',
      created_at TEXT NOT NULL,
      UNIQUE (goal_id, slot)
    ) STRICT;

    CREATE TABLE agent_autonomy (
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      kind TEXT NOT NULL,
      level TEXT NOT NULL CHECK (level IN ('propose', 'auto_undo', 'auto')),
      PRIMARY KEY (therapist_id, kind)
    ) STRICT;
    CREATE TABLE agent_autonomy_pause (
      therapist_id INTEGER PRIMARY KEY REFERENCES therapists (id) ON DELETE CASCADE,
      paused INTEGER NOT NULL DEFAULT 0
    ) STRICT;
    `,
  },
];
