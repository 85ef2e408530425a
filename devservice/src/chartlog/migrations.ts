import type { Migration } from '../db.js';

/** Chart tasks, the history of a chart's key fields, and who accessed a chart. */
export const migrations: readonly Migration[] = [
  {
    version: 410,
    name: 'chart tasks, field history and access log',
    up: `
    CREATE TABLE patient_tasks (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      label TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'done')),
      due_at TEXT,
      auto_trigger TEXT,
      completed_by TEXT,
      completed_at TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX patient_tasks_patient ON patient_tasks (patient_id, status);
    CREATE TABLE patient_field_changes (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      field_key TEXT NOT NULL,
      old_value TEXT,
      new_value TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX patient_field_changes_patient ON patient_field_changes (patient_id, created_at);
    -- Every write path to a chart's record goes through this table, so the history cannot be skipped.
    CREATE TRIGGER patients_field_history AFTER UPDATE ON patients
    BEGIN
      INSERT INTO patient_field_changes (patient_id, field_key, old_value, new_value, created_at)
      SELECT NEW.id, k.key, k.old_value, k.new_value, NEW.updated_at FROM (
        SELECT 'diagnoses' AS key, json_extract(OLD.fields, '$.diagnoses') AS old_value, json_extract(NEW.fields, '$.diagnoses') AS new_value
        UNION ALL SELECT 'icd10_codes', json_extract(OLD.fields, '$.icd10_codes'), json_extract(NEW.fields, '$.icd10_codes')
        UNION ALL SELECT 'record_mode', json_extract(OLD.fields, '$.record_mode'), json_extract(NEW.fields, '$.record_mode')
        UNION ALL SELECT 'case_type', json_extract(OLD.fields, '$.case_type'), json_extract(NEW.fields, '$.case_type')
        UNION ALL SELECT 'legal_hold', OLD.legal_hold, NEW.legal_hold
      ) AS k WHERE k.old_value IS NOT k.new_value;
    END;
    CREATE TABLE chart_access_log (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      actor TEXT NOT NULL,
      actor_type TEXT NOT NULL CHECK (actor_type IN ('clinician', 'client_portal')),
      area TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX chart_access_log_patient ON chart_access_log (patient_id, created_at);
    `,
  },
];
