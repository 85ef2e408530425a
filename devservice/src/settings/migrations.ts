import type { Migration } from '../db.js';

/** Each clinician's settings, one row per key. */
export const migrations: readonly Migration[] = [
  {
    version: 21,
    name: 'clinician settings',
    up: `
    CREATE TABLE therapist_settings (
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      key TEXT NOT NULL,
      value TEXT NOT NULL,
      updated_at TEXT NOT NULL,
      PRIMARY KEY (therapist_id, key)
    ) STRICT;
    `,
  },
  {
    version: 170,
    name: 'session defaults and profile picture on the clinician record',
    up: `
    ALTER TABLE therapists ADD COLUMN default_session_duration INTEGER;
    ALTER TABLE therapists ADD COLUMN default_note_format TEXT;
    ALTER TABLE therapists ADD COLUMN default_appointment_type TEXT;
    ALTER TABLE therapists ADD COLUMN default_cpt_code TEXT;
    ALTER TABLE therapists ADD COLUMN avatar_url TEXT;
    `,
  },
  {
    version: 171,
    name: 'support requests',
    up: `
    CREATE TABLE support_requests (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      topic TEXT NOT NULL,
      message TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    `,
  },
  {
    version: 200,
    name: 'practice name of a clinician who opened a group practice',
    up: `
    ALTER TABLE therapists ADD COLUMN practice_name TEXT;
    `,
  },
  {
    version: 201,
    name: "each clinician's own referral code",
    up: `
    ALTER TABLE therapists ADD COLUMN own_referral_code TEXT;
    CREATE UNIQUE INDEX therapists_own_referral_code ON therapists (own_referral_code);
    `,
  },
  {
    version: 330,
    name: 'who referred an account, so a referral code is used once',
    up: `
    ALTER TABLE therapists ADD COLUMN referred_by INTEGER REFERENCES therapists (id);
    `,
  },
];
