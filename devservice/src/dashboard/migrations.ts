import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 70,
    name: 'dashboard: onboarding wizards, profile notes and school-email checks',
    up: `
    CREATE TABLE onboarding_wizards (
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      wizard TEXT NOT NULL CHECK (wizard IN ('trainee', 'associate')),
      step INTEGER NOT NULL DEFAULT 0,
      skipped_steps TEXT NOT NULL DEFAULT '[]',
      data TEXT NOT NULL DEFAULT '{}',
      completed_at TEXT,
      updated_at TEXT NOT NULL,
      PRIMARY KEY (therapist_id, wizard)
    );
    CREATE TABLE school_email_checks (
      token_hash TEXT PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      email TEXT NOT NULL,
      expires_at TEXT NOT NULL,
      used_at TEXT
    );
    `,
  },
];
