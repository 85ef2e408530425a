import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 90,
    name: 'agent actions, follow-up tasks, memory, background tasks, artifacts, onboarding',
    up: `
    -- A proposal waits here until the clinician approves or cancels it; "result" is the first
    -- approval's answer, given back unchanged to every later press, retry or replay.
    CREATE TABLE agent_actions (
      id TEXT PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists(id) ON DELETE CASCADE,
      kind TEXT NOT NULL,
      payload TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'applied', 'rejected')),
      result TEXT,
      created_at TEXT NOT NULL,
      decided_at TEXT
    ) STRICT;
    CREATE TABLE agent_follow_up_tasks (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists(id) ON DELETE CASCADE,
      patient_id INTEGER REFERENCES patients(id) ON DELETE SET NULL,
      description TEXT NOT NULL,
      scheduled_for TEXT,
      task_type TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    -- patient_id 0 is the clinician's own memory.
    CREATE TABLE agent_memory (
      therapist_id INTEGER NOT NULL REFERENCES therapists(id) ON DELETE CASCADE,
      patient_id INTEGER NOT NULL,
      memory_md TEXT NOT NULL,
      last_dreamed_at TEXT,
      updated_at TEXT NOT NULL,
      PRIMARY KEY (therapist_id, patient_id)
    ) STRICT;
    CREATE TABLE agent_summaries (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists(id) ON DELETE CASCADE,
      summary TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE agent_background_tasks (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists(id) ON DELETE CASCADE,
      title TEXT NOT NULL,
      prompt TEXT,
      direct_action TEXT,
      context TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'queued',
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE agent_artifacts (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists(id) ON DELETE CASCADE,
      title TEXT NOT NULL,
      body TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE agent_onboarding_answers (
      therapist_id INTEGER NOT NULL REFERENCES therapists(id) ON DELETE CASCADE,
      stage TEXT NOT NULL,
      response TEXT NOT NULL,
      updated_at TEXT NOT NULL,
      PRIMARY KEY (therapist_id, stage)
    ) STRICT;
    CREATE TABLE agent_profiles (
      therapist_id INTEGER PRIMARY KEY REFERENCES therapists(id) ON DELETE CASCADE,
      profile TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE agent_supervision_items (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists(id) ON DELETE CASCADE,
      patient_id INTEGER REFERENCES patients(id) ON DELETE SET NULL,
      title TEXT NOT NULL,
      details TEXT NOT NULL,
      priority TEXT NOT NULL,
      source TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    `,
  },
];
