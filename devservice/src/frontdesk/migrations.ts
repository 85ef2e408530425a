import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 351,
    name: 'front desk: booking requests and inquiries',
    up: `
    CREATE TABLE front_desk_inquiries (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      name TEXT NOT NULL,
      contact TEXT NOT NULL DEFAULT '',
      message TEXT NOT NULL DEFAULT '',
      source TEXT NOT NULL DEFAULT 'booking_page',
      status TEXT NOT NULL DEFAULT 'new' CHECK (status IN ('new', 'contacted', 'scheduled', 'closed')),
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX front_desk_inquiries_owner ON front_desk_inquiries (therapist_id, status, created_at);
    `,
  },
  {
    version: 520,
    name: 'front desk: the inquiry lifecycle, contact split, screening and the compliance calendar',
    // The old statuses had no place for a declined or archived request: "scheduled" becomes
    // "accepted" (a chart exists) and "closed" becomes "archived", so no request is lost.
    up: `
    CREATE TABLE front_desk_inquiries_next (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      name TEXT NOT NULL,
      contact TEXT NOT NULL DEFAULT '',
      email TEXT NOT NULL DEFAULT '',
      phone TEXT NOT NULL DEFAULT '',
      message TEXT NOT NULL DEFAULT '',
      source TEXT NOT NULL DEFAULT 'booking_page',
      channel TEXT NOT NULL DEFAULT 'web' CHECK (channel IN ('web', 'phone', 'logged_call')),
      status TEXT NOT NULL DEFAULT 'new'
        CHECK (status IN ('new', 'contacted', 'accepted', 'archived', 'declined')),
      prospect_state TEXT,
      ai_summary TEXT,
      crisis_flag INTEGER NOT NULL DEFAULT 0,
      risk_flag INTEGER NOT NULL DEFAULT 0,
      call_id INTEGER,
      patient_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      created_at TEXT NOT NULL,
      updated_at TEXT
    ) STRICT;
    INSERT INTO front_desk_inquiries_next (id, therapist_id, name, contact, message, source, status, created_at)
      SELECT id, therapist_id, name, contact, message, source,
        CASE status WHEN 'scheduled' THEN 'accepted' WHEN 'closed' THEN 'archived' ELSE status END, created_at
      FROM front_desk_inquiries;
    DROP TABLE front_desk_inquiries;
    ALTER TABLE front_desk_inquiries_next RENAME TO front_desk_inquiries;
    CREATE INDEX front_desk_inquiries_owner ON front_desk_inquiries (therapist_id, status, created_at);
    -- The practice line's calls as the telephony platform reported them; the recording is kept
    -- here (not at the platform) so playing it needs the clinician's own session.
    CREATE TABLE phone_calls (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      provider_call_id TEXT NOT NULL UNIQUE,
      direction TEXT NOT NULL CHECK (direction IN ('inbound', 'outbound')),
      status TEXT NOT NULL,
      from_number TEXT NOT NULL DEFAULT '',
      duration_seconds INTEGER NOT NULL DEFAULT 0,
      started_at TEXT NOT NULL,
      crisis_flag INTEGER NOT NULL DEFAULT 0,
      transcript_json TEXT NOT NULL DEFAULT '[]',
      voicemail_transcript TEXT,
      recording BLOB,
      recording_type TEXT,
      outbound_purpose TEXT,
      outbound_goal TEXT,
      patient_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      inquiry_id INTEGER,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX phone_calls_owner ON phone_calls (therapist_id, started_at);
    CREATE TABLE compliance_items (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      category TEXT NOT NULL DEFAULT 'custom',
      label TEXT NOT NULL,
      -- A calendar day of the clinician's own zone ("YYYY-MM-DD"), never an instant.
      due_date TEXT,
      cadence_days INTEGER,
      lead_time_days INTEGER NOT NULL DEFAULT 30,
      notes TEXT NOT NULL DEFAULT '',
      status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'completed')),
      last_completed_on TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX compliance_items_owner ON compliance_items (therapist_id, status, due_date);
    `,
  },
];
