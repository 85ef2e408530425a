import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 425,
    name: 'chart documents',
    // The bytes live in the database, never under the folder the web client is served from.
    up: `CREATE TABLE chart_documents (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      document_kind TEXT NOT NULL,
      document_label TEXT NOT NULL DEFAULT '',
      original_name TEXT NOT NULL,
      file_type TEXT NOT NULL,
      mime TEXT NOT NULL,
      size INTEGER NOT NULL,
      sha256 TEXT NOT NULL,
      bytes BLOB NOT NULL,
      signed_at TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX chart_documents_patient ON chart_documents (patient_id)`,
  },
];
