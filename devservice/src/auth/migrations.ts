import type { Migration } from '../db.js';

/** Accounts of the three realms, their tokens and two-step codes (and push devices, created with them). */
export const migrations: readonly Migration[] = [
  {
    version: 2,
    name: 'accounts and sign-in',
    up: `
    CREATE TABLE therapists (
      id INTEGER PRIMARY KEY,
      email TEXT NOT NULL UNIQUE COLLATE NOCASE,
      password_hash TEXT NOT NULL,
      first_name TEXT NOT NULL,
      last_name TEXT NOT NULL,
      credential_type TEXT NOT NULL CHECK (credential_type IN ('trainee', 'associate', 'licensed')),
      credential_number TEXT,
      school_email TEXT,
      discipline TEXT,
      practice_state TEXT,
      regulatory_board TEXT,
      regulatory_board_url TEXT,
      preferred_timezone TEXT,
      referral_code TEXT,
      idle_timeout_minutes INTEGER NOT NULL DEFAULT 30,
      account_type TEXT NOT NULL DEFAULT 'clinician',
      practice_role TEXT,
      group_practice_enabled INTEGER NOT NULL DEFAULT 0,
      practice_member_count INTEGER NOT NULL DEFAULT 1,
      practice_plan_status TEXT,
      onboarding_step INTEGER NOT NULL DEFAULT 0,
      onboarded_at TEXT,
      associate_onboarding_step INTEGER NOT NULL DEFAULT 0,
      associate_onboarded_at TEXT,
      email_verified_at TEXT,
      totp_secret TEXT,
      -- The last 30-second step whose code was accepted; a code works once.
      totp_last_step INTEGER,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE admins (
      id INTEGER PRIMARY KEY,
      email TEXT NOT NULL UNIQUE COLLATE NOCASE,
      password_hash TEXT NOT NULL,
      full_name TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE client_accounts (
      id INTEGER PRIMARY KEY,
      email TEXT NOT NULL UNIQUE COLLATE NOCASE,
      password_hash TEXT NOT NULL,
      full_name TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    -- Only SHA-256 digests of tokens are stored, so a copied database signs nobody in.
    CREATE TABLE auth_tokens (
      token_hash TEXT PRIMARY KEY,
      kind TEXT NOT NULL CHECK (kind IN ('access', 'refresh')),
      realm TEXT NOT NULL CHECK (realm IN ('clinician', 'admin', 'client')),
      account_id INTEGER NOT NULL,
      family TEXT NOT NULL,
      expires_at INTEGER NOT NULL,
      revoked_at INTEGER
    ) STRICT;
    CREATE INDEX auth_tokens_family ON auth_tokens (family);
    CREATE INDEX auth_tokens_account ON auth_tokens (realm, account_id);
    CREATE TABLE one_time_tokens (
      token_hash TEXT PRIMARY KEY,
      purpose TEXT NOT NULL CHECK (purpose IN ('verify_email', 'reset_password', 'mfa_login')),
      account_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      expires_at INTEGER NOT NULL,
      used_at INTEGER,
      attempts INTEGER NOT NULL DEFAULT 0
    ) STRICT;
    CREATE TABLE mfa_backup_codes (
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      code_hash TEXT NOT NULL,
      used_at TEXT,
      PRIMARY KEY (therapist_id, code_hash)
    ) STRICT;
    CREATE TABLE push_devices (
      token TEXT PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      platform TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    `,
  },
];
