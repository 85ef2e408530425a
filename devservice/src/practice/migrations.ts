import type { Migration } from '../db.js';

/**
 * The practice as a record of its own. The clinician record keeps its practice role and counts
 * (the client's workspace rules read them); who belongs to which practice lives here.
 */
export const migrations: readonly Migration[] = [
  {
    version: 350,
    name: 'practice: practices, members, intake queue and operation drafts',
    up: `
    CREATE TABLE practices (
      id INTEGER PRIMARY KEY,
      name TEXT NOT NULL,
      logo_url TEXT,
      mission TEXT NOT NULL DEFAULT '',
      values_text TEXT NOT NULL DEFAULT '',
      comp_default_model TEXT NOT NULL DEFAULT 'percent_collections'
        CHECK (comp_default_model IN ('percent_collections', 'hourly')),
      comp_default_split_pct INTEGER NOT NULL DEFAULT 60,
      settings_json TEXT NOT NULL DEFAULT '{}',
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE practice_members (
      practice_id INTEGER NOT NULL REFERENCES practices (id) ON DELETE CASCADE,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      role TEXT NOT NULL CHECK (role IN ('owner', 'clinician', 'supervisor', 'admin')),
      status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'invited', 'removed')),
      -- How many clients this clinician means to carry; NULL when no target is set.
      caseload_target INTEGER,
      accepting_new_clients INTEGER NOT NULL DEFAULT 1,
      confidentiality_acknowledged_at TEXT,
      joined_at TEXT NOT NULL,
      PRIMARY KEY (practice_id, therapist_id)
    ) STRICT;
    -- One practice per account: the console and every check below rely on it.
    CREATE UNIQUE INDEX practice_members_one_practice ON practice_members (therapist_id) WHERE status <> 'removed';
    CREATE TABLE practice_intakes (
      id INTEGER PRIMARY KEY,
      practice_id INTEGER NOT NULL REFERENCES practices (id) ON DELETE CASCADE,
      prospect_name TEXT NOT NULL,
      prospect_contact TEXT NOT NULL DEFAULT '',
      presenting_concern TEXT NOT NULL DEFAULT '',
      insurance TEXT NOT NULL DEFAULT '',
      status TEXT NOT NULL DEFAULT 'new' CHECK (status IN ('new', 'assigned', 'closed')),
      assigned_to INTEGER REFERENCES therapists (id) ON DELETE SET NULL,
      patient_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX practice_intakes_practice ON practice_intakes (practice_id, status, created_at);
    -- Back-office drafts wait here for an admin; nothing is sent or paid from this table.
    CREATE TABLE practice_ops_actions (
      id INTEGER PRIMARY KEY,
      practice_id INTEGER NOT NULL REFERENCES practices (id) ON DELETE CASCADE,
      category TEXT NOT NULL,
      action_type TEXT NOT NULL,
      title TEXT NOT NULL,
      summary TEXT NOT NULL,
      payload TEXT NOT NULL DEFAULT '{}',
      status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'dismissed')),
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX practice_ops_actions_practice ON practice_ops_actions (practice_id, status, created_at);
    `,
  },
  {
    version: 355,
    name: 'practice: a practice record for each owner who opened one before practices were kept',
    // Before the practice was a record of its own, opening one only marked the owner's account;
    // without this such an owner would find no console and could not open the practice again.
    up: (db) => {
      const owners = db
        .prepare(
          `SELECT t.id, t.practice_name, t.created_at FROM therapists t
           WHERE t.practice_role = 'owner'
             AND NOT EXISTS (SELECT 1 FROM practice_members m WHERE m.therapist_id = t.id AND m.status <> 'removed')`,
        )
        .all() as { id: number; practice_name: string | null; created_at: string }[];
      const practice = db.prepare('INSERT INTO practices (name, created_at) VALUES (?, ?)');
      const owner = db.prepare(
        `INSERT INTO practice_members (practice_id, therapist_id, role, joined_at) VALUES (?, ?, 'owner', ?)`,
      );
      for (const row of owners) {
        const name = row.practice_name?.trim() || 'My practice';
        const id = Number(practice.run(name, row.created_at).lastInsertRowid);
        owner.run(id, row.id, row.created_at);
      }
    },
  },
  {
    version: 521,
    name: 'practice: seats and invitations, the activity log, the admin-access policy, intake links',
    up: `
    ALTER TABLE practices ADD COLUMN seats INTEGER NOT NULL DEFAULT 5 CHECK (seats >= 1);
    -- Only the token's hash is kept: the link in the e-mail is the secret.
    CREATE TABLE practice_invitations (
      id INTEGER PRIMARY KEY,
      practice_id INTEGER NOT NULL REFERENCES practices (id) ON DELETE CASCADE,
      token_hash TEXT NOT NULL UNIQUE,
      email TEXT NOT NULL COLLATE NOCASE,
      role TEXT NOT NULL CHECK (role IN ('clinician', 'supervisor', 'admin')),
      status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'accepted', 'revoked')),
      invited_by INTEGER REFERENCES therapists (id) ON DELETE SET NULL,
      accepted_by INTEGER REFERENCES therapists (id) ON DELETE SET NULL,
      created_at TEXT NOT NULL,
      accepted_at TEXT
    ) STRICT;
    CREATE INDEX practice_invitations_practice ON practice_invitations (practice_id, status);
    -- Administrative events only: who did what to which seat or intake, never clinical text.
    CREATE TABLE practice_activity (
      id INTEGER PRIMARY KEY,
      practice_id INTEGER NOT NULL REFERENCES practices (id) ON DELETE CASCADE,
      actor_id INTEGER REFERENCES therapists (id) ON DELETE SET NULL,
      event_type TEXT NOT NULL,
      message TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'ok',
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX practice_activity_practice ON practice_activity (practice_id, created_at);
    ALTER TABLE practices ADD COLUMN admin_access_json TEXT NOT NULL DEFAULT '{}';
    ALTER TABLE practice_intakes ADD COLUMN inquiry_id INTEGER;
    ALTER TABLE practice_intakes ADD COLUMN prospect_state TEXT;
    `,
  },
];
