import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 320,
    name: 'charts a portal account can see',
    // is_home marks the account holder's own chart; others are shared with them (a guardian).
    up: `CREATE TABLE client_portal_charts (
      account_id INTEGER NOT NULL REFERENCES client_accounts (id) ON DELETE CASCADE,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      is_home INTEGER NOT NULL DEFAULT 0,
      created_at TEXT NOT NULL,
      PRIMARY KEY (account_id, patient_id)
    ) STRICT;
    CREATE INDEX client_portal_charts_patient ON client_portal_charts (patient_id)`,
  },
];
