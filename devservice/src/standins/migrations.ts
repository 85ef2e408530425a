import type { Migration } from '../db.js';

export const migrations: readonly Migration[] = [
  {
    version: 480,
    name: 'stand-in payment platform: accounts, checkouts, payouts',
    up: `
    CREATE TABLE standin_payment_accounts (
      therapist_id INTEGER PRIMARY KEY REFERENCES therapists (id) ON DELETE CASCADE,
      account_id TEXT NOT NULL UNIQUE,
      state TEXT NOT NULL,
      requirements_json TEXT NOT NULL DEFAULT '[]'
    ) STRICT;
    CREATE TABLE standin_payment_checkouts (
      id TEXT PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      amount_cents INTEGER NOT NULL,
      description TEXT NOT NULL,
      reference TEXT NOT NULL,
      status TEXT NOT NULL,
      paid_at TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE standin_payment_payouts (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      amount_cents INTEGER NOT NULL,
      arrival_date TEXT NOT NULL
    ) STRICT;
    `,
  },
  {
    version: 481,
    name: 'stand-in clearinghouse: claims received',
    up: `
    CREATE TABLE standin_clearinghouse_claims (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      control_number TEXT NOT NULL,
      x12 TEXT NOT NULL,
      status TEXT NOT NULL,
      reason TEXT,
      remittance TEXT,
      created_at TEXT NOT NULL
    ) STRICT;
    `,
  },
];
