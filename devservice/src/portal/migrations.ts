import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 320,
    name: 'charts a portal account can see',
    // is_home marks the account holder's own chart; others are shared with them (a guardian).
    up: `CREATE TABLE client_portal_charts (
      account_id INTEGER NOT NULL REFERENCES client_accounts (id) ON DELETE CASCADE,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      is_home INTEGER NOT NULL DEFAULT 0,
      created_at TEXT NOT NULL,
      PRIMARY KEY (account_id, patient_id)
    ) STRICT;
    CREATE INDEX client_portal_charts_patient ON client_portal_charts (patient_id)`,
  },
  {
    version: 450,
    name: 'portal invites and one-time sign-in links',
    // Codes and link tokens are kept only as SHA-256 digests: a copied database opens no portal.
    up: `
    CREATE TABLE client_portal_invites (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      code_digest TEXT NOT NULL UNIQUE,
      link_digest TEXT NOT NULL UNIQUE,
      code_hint TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'claimed', 'revoked', 'unlinked')),
      expires_at TEXT NOT NULL,
      claimed_email TEXT,
      claimed_at TEXT,
      claimed_account_id INTEGER REFERENCES client_accounts (id) ON DELETE SET NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX client_portal_invites_patient ON client_portal_invites (patient_id, status);
    CREATE TABLE client_portal_links (
      token_digest TEXT PRIMARY KEY,
      purpose TEXT NOT NULL CHECK (purpose IN ('magic', 'reset')),
      account_id INTEGER NOT NULL REFERENCES client_accounts (id) ON DELETE CASCADE,
      expires_at INTEGER NOT NULL,
      used_at INTEGER
    ) STRICT;
    CREATE INDEX client_portal_links_account ON client_portal_links (account_id, purpose);
    `,
  },
  {
    version: 451,
    name: 'portal messages, documents, change requests, mood and settings',
    up: `
    CREATE TABLE portal_messages (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      sender_type TEXT NOT NULL CHECK (sender_type IN ('client', 'therapist')),
      sender_account_id INTEGER,
      content TEXT NOT NULL,
      document_id INTEGER,
      flagged_risk INTEGER NOT NULL DEFAULT 0,
      client_viewed_at TEXT,
      therapist_viewed_at TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX portal_messages_patient ON portal_messages (patient_id, created_at);
    CREATE TABLE portal_documents (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      source TEXT NOT NULL CHECK (source IN ('client_upload', 'shared', 'pdf_form')),
      label TEXT NOT NULL,
      mime_type TEXT NOT NULL,
      bytes BLOB NOT NULL,
      sha256 TEXT NOT NULL,
      uploaded_by_account_id INTEGER,
      client_viewed_at TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX portal_documents_patient ON portal_documents (patient_id, created_at);
    CREATE TABLE portal_appointment_requests (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      appointment_id INTEGER REFERENCES appointments (id) ON DELETE CASCADE,
      request_type TEXT NOT NULL CHECK (request_type IN ('reschedule', 'cancel', 'telehealth', 'book')),
      message TEXT NOT NULL DEFAULT '',
      slot_start TEXT,
      status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'declined', 'countered')),
      therapist_response TEXT,
      created_at TEXT NOT NULL,
      decided_at TEXT
    ) STRICT;
    CREATE INDEX portal_appointment_requests_patient ON portal_appointment_requests (patient_id, status);
    CREATE TABLE portal_mood (
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      day TEXT NOT NULL,
      score INTEGER NOT NULL CHECK (score BETWEEN 1 AND 5),
      PRIMARY KEY (patient_id, day)
    ) STRICT;
    CREATE TABLE portal_settings (
      account_id INTEGER PRIMARY KEY REFERENCES client_accounts (id) ON DELETE CASCADE,
      settings TEXT NOT NULL DEFAULT '{}'
    ) STRICT;
    CREATE TABLE portal_activity (
      id INTEGER PRIMARY KEY,
      account_id INTEGER NOT NULL REFERENCES client_accounts (id) ON DELETE CASCADE,
      action TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX portal_activity_account ON portal_activity (account_id, created_at);
    `,
  },
  {
    version: 452,
    name: 'public profiles and PDF forms',
    up: `
    CREATE TABLE public_profiles (
      therapist_id INTEGER PRIMARY KEY REFERENCES therapists (id) ON DELETE CASCADE,
      slug TEXT NOT NULL UNIQUE COLLATE NOCASE,
      enabled INTEGER NOT NULL DEFAULT 0,
      listed_in_directory INTEGER NOT NULL DEFAULT 0,
      accepting_clients INTEGER NOT NULL DEFAULT 1,
      display_name TEXT NOT NULL DEFAULT '',
      headline TEXT NOT NULL DEFAULT '',
      specialties TEXT NOT NULL DEFAULT '',
      locations TEXT NOT NULL DEFAULT '',
      bio TEXT NOT NULL DEFAULT '',
      intake_insurance_panels TEXT NOT NULL DEFAULT '',
      served_states TEXT NOT NULL DEFAULT '',
      contact_email TEXT NOT NULL DEFAULT '',
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE pdf_forms (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      title TEXT NOT NULL,
      pdf BLOB NOT NULL,
      page_count INTEGER NOT NULL,
      fields TEXT NOT NULL DEFAULT '[]',
      assigned INTEGER NOT NULL DEFAULT 0,
      submitted_at TEXT,
      document_id INTEGER,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX pdf_forms_owner ON pdf_forms (therapist_id, created_at);
    CREATE INDEX pdf_forms_patient ON pdf_forms (patient_id);
    `,
  },
];
