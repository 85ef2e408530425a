import type { Migration } from '../db.js';

/** Supervision notes: what a clinician writes down about a client's course to take to supervision. */
export const migrations: readonly Migration[] = [
  {
    version: 180,
    name: 'supervision notes on a client',
    up: `
    CREATE TABLE outcome_supervision_notes (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      author_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      -- The name as it was when written, as a signed record keeps it.
      author_name TEXT NOT NULL,
      note_type TEXT NOT NULL CHECK (note_type IN ('observation', 'recommendation', 'concern')),
      note_text TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX outcome_supervision_notes_patient ON outcome_supervision_notes (patient_id, created_at);
    `,
  },
];
