import type { Migration } from '../db.js';

/** The caseload. Version 10 shipped with the sessions and letters tables too; those areas change them with migrations of their own. */
export const migrations: readonly Migration[] = [
  {
    version: 10,
    name: 'clients, sessions and letters',
    up: `
    CREATE TABLE patients (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      client_id TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'active',
      is_sample INTEGER NOT NULL DEFAULT 0,
      legal_hold INTEGER NOT NULL DEFAULT 0,
      -- Every other field of the record, as the client sent it (free-form JSON object).
      fields TEXT NOT NULL DEFAULT '{}',
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX patients_therapist ON patients (therapist_id, status);
    CREATE TABLE patient_sessions (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      session_date TEXT NOT NULL,
      note_format TEXT NOT NULL DEFAULT 'SOAP',
      fields TEXT NOT NULL DEFAULT '{}',
      signed_at TEXT,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX patient_sessions_patient ON patient_sessions (patient_id, session_date);
    CREATE TABLE patient_letters (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      template_id TEXT NOT NULL,
      title TEXT NOT NULL,
      content TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'draft',
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    `,
  },
];
