import type { Migration } from '../db.js';

/**
 * The notebook builds on the assistant's queued supervision items (which gain a status), and adds
 * to-dos, discussion entries and the supervisor's share links. A link keeps only the digest of its
 * token: whoever reads the database cannot open a supervisee's questions with it.
 */
export const migrations: readonly Migration[] = [
  {
    version: 500,
    name: 'supervision notebook',
    up: `
    ALTER TABLE agent_supervision_items ADD COLUMN status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'discussed'));
    ALTER TABLE agent_supervision_items ADD COLUMN discussed_at TEXT;
    CREATE TABLE supervision_action_items (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      text TEXT NOT NULL,
      due_at TEXT,
      status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'done')),
      completed_at TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE supervision_feedback (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      item_id INTEGER REFERENCES agent_supervision_items (id) ON DELETE SET NULL,
      feedback_text TEXT NOT NULL,
      source TEXT NOT NULL CHECK (source IN ('notebook', 'share_reply')),
      author_name TEXT,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE supervision_share_links (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      token_hash TEXT NOT NULL UNIQUE,
      supervisor_name TEXT NOT NULL DEFAULT '',
      supervisor_email TEXT NOT NULL DEFAULT '',
      label TEXT NOT NULL DEFAULT '',
      created_at TEXT NOT NULL,
      expires_at TEXT NOT NULL,
      revoked_at TEXT
    ) STRICT;
    CREATE INDEX supervision_action_items_by_owner ON supervision_action_items (therapist_id);
    CREATE INDEX supervision_feedback_by_owner ON supervision_feedback (therapist_id);
    CREATE INDEX supervision_share_links_by_owner ON supervision_share_links (therapist_id);
    `,
  },
];
