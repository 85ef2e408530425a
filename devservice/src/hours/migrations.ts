import type { Migration } from '../db.js';

/** Each clinician's hours log: categories toward licensure, entries, and read-only share links. */
export const migrations: readonly Migration[] = [
  {
    version: 41,
    name: 'hours log',
    up: `
    CREATE TABLE hours_categories (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      name TEXT NOT NULL,
      bucket TEXT NOT NULL CHECK (bucket IN ('direct', 'relational', 'advocacy', 'live_supervision', 'case_supervision', 'training', 'other')),
      goal_hours REAL,
      goal_type TEXT CHECK (goal_type IN ('min', 'max')),
      rollup INTEGER NOT NULL DEFAULT 0,
      sort_order INTEGER NOT NULL,
      archived_at TEXT
    ) STRICT;
    CREATE TABLE hours_entries (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      entry_date TEXT NOT NULL,
      category_id INTEGER NOT NULL REFERENCES hours_categories (id),
      hours REAL NOT NULL,
      title TEXT NOT NULL DEFAULT '',
      note TEXT NOT NULL DEFAULT '',
      provider TEXT NOT NULL DEFAULT '',
      start_time TEXT,
      end_time TEXT,
      source TEXT,
      source_ref TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX hours_entries_by_day ON hours_entries (therapist_id, entry_date);
    CREATE UNIQUE INDEX hours_entries_by_source ON hours_entries (therapist_id, source_ref) WHERE source_ref IS NOT NULL;
    CREATE TABLE hours_share_links (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      label TEXT NOT NULL DEFAULT '',
      token_hash TEXT NOT NULL UNIQUE,
      token TEXT NOT NULL,
      created_at TEXT NOT NULL,
      expires_at TEXT NOT NULL,
      revoked_at TEXT
    ) STRICT;
    `,
  },
  {
    version: 42,
    name: 'hours calls and submission reminders',
    up: `
    CREATE TABLE hours_call_settings (
      therapist_id INTEGER PRIMARY KEY REFERENCES therapists (id) ON DELETE CASCADE,
      threshold_minutes INTEGER NOT NULL
    ) STRICT;
    CREATE TABLE hours_calls (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      call_date TEXT NOT NULL,
      minutes INTEGER NOT NULL,
      direction TEXT NOT NULL CHECK (direction IN ('outbound', 'inbound')),
      note TEXT NOT NULL DEFAULT '',
      client_label TEXT NOT NULL DEFAULT '',
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE hours_submissions (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      label TEXT NOT NULL,
      cadence_type TEXT NOT NULL CHECK (cadence_type IN ('monthly_end', 'interval')),
      interval_days INTEGER NOT NULL,
      reminder_lead_days INTEGER NOT NULL,
      next_due TEXT NOT NULL,
      last_submitted_at TEXT
    ) STRICT;
    `,
  },
  {
    version: 230,
    name: 'hours sites',
    up: `
    CREATE TABLE hours_sites (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      name TEXT NOT NULL,
      color TEXT NOT NULL CHECK (color IN ('teal', 'indigo', 'rose', 'amber', 'violet', 'emerald', 'sky', 'orange')),
      start_date TEXT,
      archived_at TEXT
    ) STRICT;
    ALTER TABLE hours_entries ADD COLUMN site_id INTEGER REFERENCES hours_sites (id);
    `,
  },
  {
    version: 231,
    name: 'hours entry history and target date',
    up: `
    CREATE TABLE hours_entry_history (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      entry_id INTEGER NOT NULL,
      change_type TEXT NOT NULL CHECK (change_type IN ('update', 'delete')),
      before TEXT NOT NULL,
      after TEXT,
      changed_by INTEGER REFERENCES therapists (id) ON DELETE SET NULL,
      changed_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX hours_entry_history_by_entry ON hours_entry_history (therapist_id, entry_id);
    CREATE TABLE hours_preferences (
      therapist_id INTEGER PRIMARY KEY REFERENCES therapists (id) ON DELETE CASCADE,
      target_completion_date TEXT
    ) STRICT;
    `,
  },
  {
    version: 260,
    name: 'hours entry ids past the kept history',
    // A new entry takes an id above every id the history still names; this keeps finding it quick.
    up: `CREATE INDEX hours_entry_history_by_id ON hours_entry_history (entry_id);`,
  },
];
