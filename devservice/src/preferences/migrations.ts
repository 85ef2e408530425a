import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 191,
    name: 'preferences the assistant learned',
    up: `
    CREATE TABLE agent_preferences (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      category TEXT NOT NULL,
      preference TEXT NOT NULL,
      learned_from TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    `,
  },
];
