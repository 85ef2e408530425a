import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 190,
    name: 'outreach rules and drafted outreach',
    up: `
    CREATE TABLE outreach_rules (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      rule_type TEXT NOT NULL,
      enabled INTEGER NOT NULL DEFAULT 1 CHECK (enabled IN (0, 1)),
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL,
      UNIQUE (therapist_id, rule_type)
    ) STRICT;
    -- A drafted message waits as "pending_approval" until the clinician sends or dismisses it;
    -- decided_at marks the one decision it can ever take.
    CREATE TABLE outreach_log (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      patient_name TEXT NOT NULL,
      outreach_type TEXT NOT NULL,
      message_body TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'pending_approval' CHECK (status IN ('pending_approval', 'sent', 'cancelled')),
      created_at TEXT NOT NULL,
      decided_at TEXT
    ) STRICT;
    CREATE INDEX outreach_log_by_therapist ON outreach_log (therapist_id, created_at);
    `,
  },
];
