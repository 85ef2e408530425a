import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 490,
    name: 'claims: claims and lines, their events, denials, eligibility checks, enrollments',
    up: `
    CREATE TABLE claims (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      status TEXT NOT NULL DEFAULT 'draft'
        CHECK (status IN ('draft', 'submitted', 'accepted', 'paid', 'rejected', 'denied', 'error')),
      resubmit_of INTEGER REFERENCES claims (id) ON DELETE SET NULL,
      payer_name TEXT,
      payer_id TEXT,
      clearinghouse_id INTEGER,
      submitted_at TEXT,
      last_error TEXT,
      paid_amount_cents INTEGER,
      writeoff_cents INTEGER,
      patient_responsibility_cents INTEGER,
      remittance_json TEXT,
      remittance_x12 TEXT,
      patient_invoice_id INTEGER,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX claims_therapist ON claims (therapist_id, status);
    CREATE TABLE claim_lines (
      id INTEGER PRIMARY KEY,
      claim_id INTEGER NOT NULL REFERENCES claims (id) ON DELETE CASCADE,
      service_date TEXT NOT NULL,
      cpt_code TEXT NOT NULL,
      modifier TEXT,
      units INTEGER NOT NULL,
      charge_cents INTEGER NOT NULL
    ) STRICT;
    CREATE TABLE claim_events (
      id INTEGER PRIMARY KEY,
      claim_id INTEGER NOT NULL REFERENCES claims (id) ON DELETE CASCADE,
      status TEXT NOT NULL,
      detail TEXT,
      at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE claim_denials (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      claim_id INTEGER NOT NULL REFERENCES claims (id) ON DELETE CASCADE,
      carc_code TEXT NOT NULL,
      category TEXT NOT NULL,
      denied_amount_cents INTEGER NOT NULL,
      recommended_action TEXT NOT NULL,
      appeal_deadline TEXT NOT NULL,
      status TEXT NOT NULL DEFAULT 'open',
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE eligibility_checks (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      payer_id TEXT NOT NULL,
      status TEXT NOT NULL,
      summary_json TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE claim_enrollments (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      payer_id TEXT NOT NULL,
      payer_name TEXT NOT NULL,
      transactions_json TEXT NOT NULL,
      tax_id_type TEXT NOT NULL,
      requested_effective_date TEXT,
      status TEXT NOT NULL,
      tasks_json TEXT NOT NULL DEFAULT '[]',
      created_at TEXT NOT NULL
    ) STRICT;
    `,
  },
];
