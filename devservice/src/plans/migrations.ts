import type { Migration } from '../db.js';
import { insertSystemTemplates } from './templates.js';

/** Treatment plans with their goals and history, and the template library. */
export const migrations: readonly Migration[] = [
  {
    version: 400,
    name: 'treatment plans, goals, revisions and templates',
    up: `
    CREATE TABLE treatment_plans (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'signed', 'archived')),
      summary TEXT NOT NULL DEFAULT '',
      start_date TEXT NOT NULL,
      end_date TEXT,
      review_due_date TEXT,
      last_reviewed_at TEXT,
      signed_at TEXT,
      signed_by_name TEXT,
      -- What was signed: the drawn image and the digest of the plan's canonical content then.
      signature_png BLOB,
      signed_sha256 TEXT,
      previous_plan_id INTEGER REFERENCES treatment_plans (id),
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    -- At most one current plan per chart; archived versions stay beside it.
    CREATE UNIQUE INDEX treatment_plans_current ON treatment_plans (patient_id) WHERE status <> 'archived';
    CREATE TABLE treatment_plan_goals (
      id INTEGER PRIMARY KEY,
      plan_id INTEGER NOT NULL REFERENCES treatment_plans (id) ON DELETE CASCADE,
      position INTEGER NOT NULL,
      goal_text TEXT NOT NULL,
      target_metric TEXT,
      linked_assessment_type TEXT CHECK (linked_assessment_type IN ('phq9', 'gad7', 'pcl5')),
      status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'in_progress', 'met')),
      interventions TEXT NOT NULL DEFAULT '[]',
      met_at TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX treatment_plan_goals_plan ON treatment_plan_goals (plan_id, position);
    CREATE TABLE treatment_plan_revisions (
      id INTEGER PRIMARY KEY,
      plan_id INTEGER NOT NULL REFERENCES treatment_plans (id) ON DELETE CASCADE,
      revision_num INTEGER NOT NULL,
      change_kind TEXT NOT NULL,
      change_detail TEXT NOT NULL DEFAULT '',
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX treatment_plan_revisions_plan ON treatment_plan_revisions (plan_id, revision_num);
    CREATE TABLE treatment_plan_templates (
      id INTEGER PRIMARY KEY,
      -- NULL for the library's own templates, which nobody edits.
      therapist_id INTEGER REFERENCES therapists (id) ON DELETE CASCADE,
      name TEXT NOT NULL,
      description TEXT NOT NULL DEFAULT '',
      presenting_concern TEXT,
      discipline TEXT CHECK (discipline IN ('mft', 'msw', 'counseling', 'psychology')),
      structure_type TEXT NOT NULL DEFAULT 'three_phase' CHECK (structure_type IN ('three_phase', 'six_session', 'custom')),
      structure_json TEXT NOT NULL,
      share_token TEXT UNIQUE,
      is_shared INTEGER NOT NULL DEFAULT 0,
      cloned_from_id INTEGER REFERENCES treatment_plan_templates (id) ON DELETE SET NULL,
      cloned_from_name TEXT,
      apply_count INTEGER NOT NULL DEFAULT 0,
      archived_at TEXT,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX treatment_plan_templates_owner ON treatment_plan_templates (therapist_id, archived_at);
    `,
  },
  { version: 401, name: "the template library's own templates", up: insertSystemTemplates },
];
