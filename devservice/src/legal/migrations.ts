import type { Migration } from '../db.js';

/** Each clinician's acceptances of the legal documents. */
export const migrations: readonly Migration[] = [
  {
    version: 3,
    name: 'legal acceptances',
    up: `CREATE TABLE legal_acceptances (
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      doc_kind TEXT NOT NULL,
      doc_version TEXT NOT NULL,
      accepted_at TEXT NOT NULL,
      PRIMARY KEY (therapist_id, doc_kind, doc_version)
    ) STRICT`,
  },
];
