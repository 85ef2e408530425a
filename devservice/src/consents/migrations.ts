import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 430,
    name: 'forms, signature requests and packets, consent state',
    up: `CREATE TABLE chart_forms (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      title TEXT NOT NULL,
      form_type TEXT NOT NULL,
      intro TEXT NOT NULL DEFAULT '',
      fields_json TEXT NOT NULL,
      parties_json TEXT NOT NULL,
      responses_json TEXT,
      status TEXT NOT NULL DEFAULT 'open',
      assigned_to_client INTEGER NOT NULL DEFAULT 0,
      submitted_at TEXT,
      -- A changed copy of a signed form points back at the version it replaces, which stays as signed.
      previous_id INTEGER REFERENCES chart_forms (id),
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX chart_forms_patient ON chart_forms (patient_id);
    CREATE TABLE chart_form_signatures (
      id INTEGER PRIMARY KEY,
      form_id INTEGER NOT NULL REFERENCES chart_forms (id) ON DELETE CASCADE,
      party TEXT NOT NULL,
      signer_name TEXT NOT NULL,
      signed_at TEXT NOT NULL,
      document_sha256 TEXT NOT NULL,
      image_png BLOB,
      UNIQUE (form_id, party)
    ) STRICT;
    CREATE TABLE signature_packets (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      title TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE signature_requests (
      id INTEGER PRIMARY KEY,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      packet_id INTEGER REFERENCES signature_packets (id) ON DELETE SET NULL,
      title TEXT NOT NULL,
      doc_kind TEXT NOT NULL,
      template_key TEXT,
      body_text TEXT,
      pdf BLOB,
      document_sha256 TEXT NOT NULL,
      status TEXT NOT NULL,
      sent_at TEXT,
      viewed_at TEXT,
      signed_at TEXT,
      declined_at TEXT,
      voided_at TEXT,
      signer_name TEXT,
      signature_png BLOB,
      signed_pdf BLOB,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX signature_requests_patient ON signature_requests (patient_id);
    CREATE TABLE chart_consent_state (
      patient_id INTEGER PRIMARY KEY REFERENCES patients (id) ON DELETE CASCADE,
      ai_consent INTEGER NOT NULL DEFAULT 0,
      ai_declined INTEGER NOT NULL DEFAULT 0,
      ai_recorded_at TEXT,
      policy_reviewed INTEGER NOT NULL DEFAULT 0,
      policy_reviewed_at TEXT
    ) STRICT`,
  },
];
