import type { Migration } from '../db.js';

/** Tickets of the browser sign-in for the desktop program. */
export const migrations: readonly Migration[] = [
  {
    version: 20,
    name: 'desktop sign-in tickets',
    up: `
    CREATE TABLE desktop_login_tickets (
      code_hash TEXT PRIMARY KEY,
      provider_hint TEXT,
      created_at INTEGER NOT NULL,
      expires_at INTEGER NOT NULL,
      approved_by INTEGER REFERENCES therapists (id) ON DELETE CASCADE,
      approved_at INTEGER,
      consumed_at INTEGER
    ) STRICT;
    `,
  },
];
