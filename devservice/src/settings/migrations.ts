import type { Migration } from '../db.js';

/** Each clinician's settings, one row per key. */
export const migrations: readonly Migration[] = [
  {
    version: 21,
    name: 'clinician settings',
    up: `
    CREATE TABLE therapist_settings (
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      key TEXT NOT NULL,
      value TEXT NOT NULL,
      updated_at TEXT NOT NULL,
      PRIMARY KEY (therapist_id, key)
    ) STRICT;
    `,
  },
];
