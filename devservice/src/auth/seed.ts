import { type Config, DEFAULT_DEMO_ACCOUNTS } from '../config.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { hashPasswordSync } from './passwords.js';
import { hashBackupCode } from './twoStep.js';

export const DEMO_DOMAIN = 'demo.nuvo.test';

interface DemoClinician {
  email: string;
  first: string;
  last: string;
  credential_type: 'trainee' | 'associate' | 'licensed';
  credential_number: string | null;
  discipline: string;
  account_type?: string;
  practice_role?: string;
  group_practice_enabled?: number;
  practice_member_count?: number;
  practice_plan_status?: string;
  onboarded?: boolean;
  twoStep?: boolean;
}

/** One account per credential type, a practice owner, a practice staff member, and two-step sign-in. */
export const DEMO_CLINICIANS: readonly DemoClinician[] = [
  {
    email: `licensed@${DEMO_DOMAIN}`,
    first: 'Lena',
    last: 'Ortiz',
    credential_type: 'licensed',
    credential_number: 'LMFT 100001',
    discipline: 'mft',
    onboarded: true,
  },
  {
    email: `associate@${DEMO_DOMAIN}`,
    first: 'Amir',
    last: 'Haddad',
    credential_type: 'associate',
    credential_number: 'AMFT 200002',
    discipline: 'mft',
    onboarded: true,
  },
  {
    email: `trainee@${DEMO_DOMAIN}`,
    first: 'Tess',
    last: 'Nguyen',
    credential_type: 'trainee',
    credential_number: null,
    discipline: 'counseling',
    onboarded: true,
  },
  {
    email: `owner@${DEMO_DOMAIN}`,
    first: 'Omar',
    last: 'Reyes',
    credential_type: 'licensed',
    credential_number: 'LCSW 300003',
    discipline: 'msw',
    practice_role: 'owner',
    group_practice_enabled: 1,
    practice_member_count: 4,
    practice_plan_status: 'group',
    onboarded: true,
  },
  {
    email: `staff@${DEMO_DOMAIN}`,
    first: 'Sam',
    last: 'Patel',
    credential_type: 'licensed',
    credential_number: 'STAFF',
    discipline: 'other',
    account_type: 'staff',
    practice_role: 'admin',
    group_practice_enabled: 1,
    practice_member_count: 4,
    practice_plan_status: 'group',
    onboarded: true,
  },
  {
    email: `twostep@${DEMO_DOMAIN}`,
    first: 'Tomas',
    last: 'Berg',
    credential_type: 'licensed',
    credential_number: 'LPCC 400004',
    discipline: 'counseling',
    onboarded: true,
    twoStep: true,
  },
];

export const DEMO_ADMIN_EMAIL = `admin@${DEMO_DOMAIN}`;
export const DEMO_CLIENT_EMAIL = `client@${DEMO_DOMAIN}`;

export const accountsSeeder: Seeder = {
  name: 'accounts',
  run(db: Db, config?: Config) {
    const settings = config?.demoAccounts ?? DEFAULT_DEMO_ACCOUNTS;
    const now = new Date().toISOString();
    const clinicianHash = hashPasswordSync(settings.clinicianPassword);
    const insert = db.prepare(
      `INSERT INTO therapists (email, password_hash, first_name, last_name, credential_type, credential_number, discipline,
         practice_state, regulatory_board, preferred_timezone, account_type, practice_role, group_practice_enabled,
         practice_member_count, practice_plan_status, onboarding_step, onboarded_at, associate_onboarding_step,
         associate_onboarded_at, email_verified_at, totp_secret, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, 'CA', 'California Board of Behavioral Sciences', 'America/Los_Angeles', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    );
    const addCode = db.prepare('INSERT INTO mfa_backup_codes (therapist_id, code_hash) VALUES (?, ?)');
    for (const c of DEMO_CLINICIANS) {
      const result = insert.run(
        c.email,
        clinicianHash,
        c.first,
        c.last,
        c.credential_type,
        c.credential_number,
        c.discipline,
        c.account_type ?? 'clinician',
        c.practice_role ?? null,
        c.group_practice_enabled ?? 0,
        c.practice_member_count ?? 1,
        c.practice_plan_status ?? null,
        c.onboarded ? 6 : 0,
        c.onboarded ? now : null,
        c.onboarded ? 5 : 0,
        c.onboarded ? now : null,
        now,
        c.twoStep ? settings.totpSecret : null,
        now,
      );
      if (c.twoStep) {
        for (const code of settings.backupCodes) addCode.run(Number(result.lastInsertRowid), hashBackupCode(code));
      }
    }
    db.prepare('INSERT INTO admins (email, password_hash, full_name, created_at) VALUES (?, ?, ?, ?)').run(
      DEMO_ADMIN_EMAIL,
      hashPasswordSync(settings.adminPassword),
      'Ada Operator',
      now,
    );
    db.prepare('INSERT INTO client_accounts (email, password_hash, full_name, created_at) VALUES (?, ?, ?, ?)').run(
      DEMO_CLIENT_EMAIL,
      hashPasswordSync(settings.clientPassword),
      'Casey Client',
      now,
    );
  },
};
