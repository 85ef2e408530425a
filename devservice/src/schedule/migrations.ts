import { createHash } from 'node:crypto';
import type { Migration } from '../db.js';

/** Appointments and everything the schedule keeps beside them. */
export const migrations: readonly Migration[] = [
  {
    version: 60,
    name: 'schedule',
    up: `
    CREATE TABLE appointments (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      appointment_type TEXT NOT NULL,
      calendar_title TEXT,
      scheduled_start TEXT NOT NULL,
      duration_minutes INTEGER NOT NULL,
      location TEXT,
      notes TEXT,
      status TEXT NOT NULL DEFAULT 'scheduled',
      attendance_status TEXT,
      checked_in_at TEXT,
      minutes_late INTEGER,
      session_outcome TEXT,
      reengaged_at TEXT,
      meet_url TEXT,
      recurrence_rule TEXT,
      recurrence_parent_id INTEGER REFERENCES appointments (id) ON DELETE SET NULL,
      google_event_id TEXT,
      import_key TEXT,
      jurisdiction_override_reason TEXT,
      is_sample INTEGER NOT NULL DEFAULT 0,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX appointments_by_therapist ON appointments (therapist_id, scheduled_start);
    CREATE UNIQUE INDEX appointments_import_key ON appointments (therapist_id, import_key) WHERE import_key IS NOT NULL;

    CREATE TABLE appointment_reminders (
      id INTEGER PRIMARY KEY,
      appointment_id INTEGER NOT NULL REFERENCES appointments (id) ON DELETE CASCADE,
      send_at TEXT NOT NULL,
      sent_at TEXT
    ) STRICT;

    CREATE TABLE schedule_settings (
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      key TEXT NOT NULL,
      value TEXT NOT NULL,
      PRIMARY KEY (therapist_id, key)
    ) STRICT;

    CREATE TABLE jurisdiction_authorizations (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      state TEXT NOT NULL,
      fields TEXT NOT NULL,
      rules TEXT NOT NULL DEFAULT '{}',
      verified_on TEXT,
      created_at TEXT NOT NULL
    ) STRICT;

    CREATE TABLE waitlist (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      from_phone TEXT,
      status TEXT NOT NULL DEFAULT 'open',
      requested_duration_minutes INTEGER NOT NULL,
      preferred_window_json TEXT,
      notes TEXT,
      created_at TEXT NOT NULL
    ) STRICT;

    CREATE TABLE calendar_feeds (
      therapist_id INTEGER PRIMARY KEY REFERENCES therapists (id) ON DELETE CASCADE,
      token TEXT NOT NULL UNIQUE,
      show_names INTEGER NOT NULL DEFAULT 0,
      created_at TEXT NOT NULL
    ) STRICT;
    `,
  },
  {
    version: 130,
    name: 'no-show follow-up drafts, waitlist entries filled by a booking',
    up: `
    -- Re-engagement drafts wait here for the clinician's review; nothing is sent from this table.
    CREATE TABLE noshow_followups (
      id TEXT PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      appointment_ids TEXT NOT NULL,
      drafts TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'sent', 'dismissed')),
      created_at TEXT NOT NULL
    ) STRICT;
    ALTER TABLE waitlist ADD COLUMN filled_appointment_id INTEGER REFERENCES appointments (id) ON DELETE SET NULL;
    `,
  },
  {
    version: 300,
    name: 'outside calendar stand-in: connections, consent requests, the provider side events',
    up: `
    CREATE TABLE outside_calendar_connections (
      therapist_id INTEGER PRIMARY KEY REFERENCES therapists (id) ON DELETE CASCADE,
      email TEXT NOT NULL,
      connected_at TEXT NOT NULL
    ) STRICT;

    -- Only hashes: the state and code are bearer values while a consent is under way.
    CREATE TABLE outside_calendar_consents (
      state_hash TEXT PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      code_hash TEXT,
      expires_at INTEGER NOT NULL,
      used_at INTEGER
    ) STRICT;

    -- What the provider holds for the clinician; read back only while connected.
    CREATE TABLE outside_calendar_events (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      google_event_id TEXT NOT NULL,
      calendar_id TEXT NOT NULL,
      calendar_name TEXT NOT NULL,
      title TEXT,
      scheduled_start TEXT NOT NULL,
      duration_minutes INTEGER NOT NULL,
      location TEXT,
      notes TEXT,
      UNIQUE (therapist_id, google_event_id)
    ) STRICT;
    CREATE INDEX outside_calendar_events_by_start ON outside_calendar_events (therapist_id, scheduled_start);
    `,
  },
  {
    version: 600,
    name: 'calendar feeds keep a digest of their address, not the address',
    // The address is the credential calendar programs subscribe with: a copy of the database
    // must not open anyone's calendar. Subscriptions keep working: the address is looked up by
    // its digest.
    up: (db) => {
      const rows = db.prepare('SELECT therapist_id, token FROM calendar_feeds').all() as {
        therapist_id: number;
        token: string;
      }[];
      const update = db.prepare('UPDATE calendar_feeds SET token = ? WHERE therapist_id = ?');
      for (const row of rows) update.run(createHash('sha256').update(row.token).digest('hex'), row.therapist_id);
    },
  },
];
