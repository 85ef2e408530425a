import type { Migration } from '../db.js';

// Levels and assessments are a clinical record: rows are only ever added. Only the removal of
// the whole chart (a cascade) takes them away.
const appendOnly = (table: string) => `
    CREATE TRIGGER ${table}_append_only BEFORE UPDATE ON ${table}
    BEGIN SELECT RAISE(ABORT, '${table} is append-only'); END;`;

/** Risk levels, SAFE-T and self-injury assessments, safety plans, local resources, crisis workflows. */
export const migrations: readonly Migration[] = [
  {
    version: 80,
    name: 'risk levels, assessments, safety plans, resources and crisis workflows',
    up: `
    CREATE TABLE risk_levels (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      author_id INTEGER NOT NULL REFERENCES therapists (id),
      level TEXT NOT NULL CHECK (level IN ('high', 'moderate', 'low')),
      rationale TEXT NOT NULL DEFAULT '',
      source_assessment_id INTEGER,
      set_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX risk_levels_patient ON risk_levels (patient_id, set_at);
    CREATE TABLE risk_safe_t (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      author_id INTEGER NOT NULL REFERENCES therapists (id),
      content TEXT NOT NULL,
      risk_level TEXT CHECK (risk_level IN ('high', 'moderate', 'low')),
      intensity_total INTEGER NOT NULL,
      clinical_note TEXT NOT NULL DEFAULT '',
      administered_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX risk_safe_t_patient ON risk_safe_t (patient_id, administered_at);
    CREATE TABLE risk_nssi (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      author_id INTEGER NOT NULL REFERENCES therapists (id),
      content TEXT NOT NULL,
      severity TEXT CHECK (severity IN ('high', 'moderate', 'low')),
      forms_count INTEGER NOT NULL,
      last_occurrence TEXT,
      suicidal_function INTEGER NOT NULL,
      clinical_note TEXT NOT NULL DEFAULT '',
      administered_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX risk_nssi_patient ON risk_nssi (patient_id, administered_at);
    ${appendOnly('risk_levels')}
    ${appendOnly('risk_safe_t')}
    ${appendOnly('risk_nssi')}
    CREATE TABLE risk_safety_plans (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL UNIQUE REFERENCES patients (id) ON DELETE CASCADE,
      language TEXT NOT NULL CHECK (language IN ('en', 'es')),
      is_minor INTEGER NOT NULL,
      content TEXT NOT NULL,
      created_by INTEGER NOT NULL REFERENCES therapists (id),
      created_at TEXT NOT NULL,
      updated_by INTEGER NOT NULL REFERENCES therapists (id),
      updated_at TEXT NOT NULL,
      reviewed_by INTEGER REFERENCES therapists (id),
      reviewed_at TEXT
    ) STRICT;
    -- Each save and review of a plan, so an edit in place never loses who wrote what when.
    CREATE TABLE risk_safety_plan_events (
      id INTEGER PRIMARY KEY,
      plan_id INTEGER NOT NULL REFERENCES risk_safety_plans (id) ON DELETE CASCADE,
      author_id INTEGER NOT NULL REFERENCES therapists (id),
      kind TEXT NOT NULL CHECK (kind IN ('saved', 'reviewed')),
      content TEXT,
      at TEXT NOT NULL
    ) STRICT;
    ${appendOnly('risk_safety_plan_events')}
    CREATE TABLE risk_emergency_resources (
      patient_id INTEGER PRIMARY KEY REFERENCES patients (id) ON DELETE CASCADE,
      resources TEXT NOT NULL,
      residence_state TEXT NOT NULL DEFAULT '',
      verified_on TEXT,
      updated_by INTEGER NOT NULL REFERENCES therapists (id),
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE risk_workflows (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      author_id INTEGER NOT NULL REFERENCES therapists (id),
      status TEXT NOT NULL CHECK (status IN ('open', 'resolved')),
      stage TEXT NOT NULL,
      trigger_source TEXT NOT NULL,
      created_at TEXT NOT NULL,
      resolved_at TEXT,
      resolved_by INTEGER REFERENCES therapists (id),
      supervisor_reviewed_at TEXT,
      supervisor_reviewed_by TEXT,
      follow_up_task_id INTEGER
    ) STRICT;
    CREATE INDEX risk_workflows_patient ON risk_workflows (patient_id, created_at);
    CREATE UNIQUE INDEX risk_workflows_one_open ON risk_workflows (patient_id) WHERE status = 'open';
    CREATE TABLE risk_workflow_events (
      id INTEGER PRIMARY KEY,
      workflow_id INTEGER NOT NULL REFERENCES risk_workflows (id) ON DELETE CASCADE,
      author_id INTEGER NOT NULL REFERENCES therapists (id),
      kind TEXT NOT NULL,
      stage TEXT NOT NULL,
      detail TEXT,
      at TEXT NOT NULL
    ) STRICT;
    ${appendOnly('risk_workflow_events')}
    CREATE TABLE risk_follow_up_tasks (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      author_id INTEGER NOT NULL REFERENCES therapists (id),
      title TEXT NOT NULL,
      due_on TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    `,
  },
];
