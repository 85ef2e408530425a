import type { Migration } from '../db.js';

/**
 * Signing, co-signing and amendments on the sessions table of the caseload's migration 10, and
 * who supervises whom (the service decides who must co-sign from it).
 */
export const migrations: readonly Migration[] = [
  {
    version: 30,
    name: 'session signing, co-signing and amendments',
    up: `
    ALTER TABLE patient_sessions ADD COLUMN cosign_status TEXT NOT NULL DEFAULT 'none'
      CHECK (cosign_status IN ('none', 'pending', 'rejected', 'cosigned'));
    ALTER TABLE patient_sessions ADD COLUMN cosign_note TEXT;
    ALTER TABLE patient_sessions ADD COLUMN cosigner_id INTEGER REFERENCES therapists (id) ON DELETE SET NULL;
    ALTER TABLE patient_sessions ADD COLUMN cosigned_at TEXT;
    ALTER TABLE patient_sessions ADD COLUMN signed_by_id INTEGER REFERENCES therapists (id) ON DELETE SET NULL;
    CREATE TABLE session_amendments (
      id INTEGER PRIMARY KEY,
      session_id INTEGER NOT NULL REFERENCES patient_sessions (id) ON DELETE CASCADE,
      author_id INTEGER REFERENCES therapists (id) ON DELETE SET NULL,
      author_name TEXT NOT NULL,
      reason TEXT NOT NULL DEFAULT '',
      amendment_text TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX session_amendments_session ON session_amendments (session_id, id);
    CREATE TABLE supervision_links (
      supervisee_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      supervisor_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      created_at TEXT NOT NULL,
      PRIMARY KEY (supervisee_id),
      CHECK (supervisee_id <> supervisor_id)
    ) STRICT;
    CREATE INDEX supervision_links_supervisor ON supervision_links (supervisor_id);
    `,
  },
  {
    version: 150,
    name: 'smart phrases',
    up: `
    CREATE TABLE smart_phrases (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      trigger TEXT NOT NULL,
      title TEXT NOT NULL,
      body TEXT NOT NULL,
      UNIQUE (therapist_id, trigger)
    ) STRICT;
    `,
  },
  {
    version: 151,
    name: 'session enrichment suggestions',
    up: `
    CREATE TABLE session_enrichments (
      id INTEGER PRIMARY KEY,
      session_id INTEGER NOT NULL REFERENCES patient_sessions (id) ON DELETE CASCADE,
      kind TEXT NOT NULL CHECK (kind IN ('icd10', 'risk', 'continuity', 'goal', 'plan')),
      item_key TEXT NOT NULL,
      payload TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'accepted', 'dismissed')),
      decided_at TEXT,
      UNIQUE (session_id, kind, item_key)
    ) STRICT;
    `,
  },
];
