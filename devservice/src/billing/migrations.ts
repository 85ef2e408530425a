import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 470,
    name: 'billing: settings, rate card, invoices and their lines',
    up: `
    CREATE TABLE billing_profiles (
      therapist_id INTEGER PRIMARY KEY REFERENCES therapists (id) ON DELETE CASCADE,
      settings_json TEXT NOT NULL DEFAULT '{}',
      identity_json TEXT NOT NULL DEFAULT '{}',
      next_invoice INTEGER NOT NULL DEFAULT 1001,
      next_document INTEGER NOT NULL DEFAULT 1
    ) STRICT;
    CREATE TABLE billing_services (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      name TEXT NOT NULL,
      rate_cents INTEGER NOT NULL CHECK (rate_cents >= 0),
      cpt_code TEXT
    ) STRICT;
    CREATE TABLE invoices (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      invoice_number TEXT NOT NULL,
      patient_id INTEGER REFERENCES patients (id) ON DELETE SET NULL,
      session_id INTEGER REFERENCES patient_sessions (id) ON DELETE SET NULL,
      kind TEXT NOT NULL DEFAULT 'service',
      status TEXT NOT NULL DEFAULT 'draft'
        CHECK (status IN ('draft', 'open', 'paid', 'failed', 'void', 'refunded')),
      subtotal_cents INTEGER NOT NULL CHECK (subtotal_cents >= 0),
      discount_cents INTEGER NOT NULL DEFAULT 0,
      discount_reason TEXT,
      amount_cents INTEGER NOT NULL CHECK (amount_cents >= 0),
      ignored_amount_cents INTEGER,
      client_covers_fee INTEGER NOT NULL DEFAULT 0,
      surcharge_cents INTEGER NOT NULL DEFAULT 0,
      service_date TEXT NOT NULL,
      due_date TEXT NOT NULL,
      cpt_code TEXT,
      units INTEGER NOT NULL DEFAULT 1,
      modifier TEXT,
      pos_code TEXT,
      generic_description TEXT NOT NULL DEFAULT 'Professional services',
      internal_note TEXT,
      payment_method TEXT,
      payment_note TEXT,
      checkout_id TEXT,
      plan_id INTEGER,
      claim_id INTEGER,
      paid_at TEXT,
      created_at TEXT NOT NULL,
      updated_at TEXT NOT NULL,
      UNIQUE (therapist_id, invoice_number)
    ) STRICT;
    CREATE INDEX invoices_therapist ON invoices (therapist_id, status);
    CREATE TABLE invoice_lines (
      id INTEGER PRIMARY KEY,
      invoice_id INTEGER NOT NULL REFERENCES invoices (id) ON DELETE CASCADE,
      description TEXT NOT NULL,
      cpt_code TEXT,
      modifier TEXT,
      units INTEGER NOT NULL,
      unit_cents INTEGER NOT NULL
    ) STRICT;
    CREATE TABLE payment_plans (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      total_cents INTEGER NOT NULL,
      installment_count INTEGER NOT NULL,
      cadence TEXT NOT NULL CHECK (cadence IN ('weekly', 'biweekly', 'monthly')),
      description TEXT,
      status TEXT NOT NULL DEFAULT 'active',
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE superbills (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      superbill_number TEXT NOT NULL,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      start_date TEXT NOT NULL,
      end_date TEXT NOT NULL,
      invoice_ids TEXT NOT NULL,
      invoice_count INTEGER NOT NULL,
      total_paid_cents INTEGER NOT NULL,
      diagnosis_codes TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE good_faith_estimates (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      gfe_number TEXT NOT NULL,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      issue_date TEXT NOT NULL,
      valid_until TEXT NOT NULL,
      service_description TEXT NOT NULL,
      expected_frequency TEXT NOT NULL,
      cpt_code TEXT,
      estimated_sessions INTEGER NOT NULL,
      rate_cents INTEGER NOT NULL,
      total_estimate_cents INTEGER NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    `,
  },
];
