import type { Db } from '../db.js';

export interface TherapistRow {
  id: number;
  email: string;
  password_hash: string;
  first_name: string;
  last_name: string;
  credential_type: string;
  credential_number: string | null;
  school_email: string | null;
  discipline: string | null;
  practice_state: string | null;
  regulatory_board: string | null;
  regulatory_board_url: string | null;
  preferred_timezone: string | null;
  referral_code: string | null;
  idle_timeout_minutes: number;
  account_type: string;
  practice_role: string | null;
  group_practice_enabled: number;
  practice_member_count: number;
  practice_plan_status: string | null;
  onboarding_step: number;
  onboarded_at: string | null;
  associate_onboarding_step: number;
  associate_onboarded_at: string | null;
  email_verified_at: string | null;
  totp_secret: string | null;
  created_at: string;
  default_session_duration: number | null;
  default_note_format: string | null;
  default_appointment_type: string | null;
  default_cpt_code: string | null;
  avatar_url: string | null;
  practice_name?: string | null;
}

export function findTherapist(db: Db, id: number): TherapistRow | undefined {
  return db.prepare('SELECT * FROM therapists WHERE id = ?').get(id) as TherapistRow | undefined;
}

/** Administrative staff share the clinician realm but hold no caseload and act on no note. */
export function isStaffAccount(db: Db, id: number): boolean {
  const type = db.prepare('SELECT account_type FROM therapists WHERE id = ?').pluck().get(id);
  return typeof type === 'string' && type.toLowerCase() === 'staff';
}

export function findTherapistByEmail(db: Db, email: string): TherapistRow | undefined {
  return db.prepare('SELECT * FROM therapists WHERE email = ?').get(email) as TherapistRow | undefined;
}

/** Switches kept as clinician settings that the client reads from the record; each defaults to on. */
const RECORD_SWITCHES = ['ai_memory_enabled', 'ai_autocomplete_enabled'] as const;

function recordSwitches(db: Db, therapistId: number): Record<string, boolean> {
  const rows = db
    .prepare(
      `SELECT key, value FROM therapist_settings WHERE therapist_id = ? AND key IN (${RECORD_SWITCHES.map(() => '?').join(', ')})`,
    )
    .all(therapistId, ...RECORD_SWITCHES) as { key: string; value: string }[];
  const stored = new Map(rows.map((row) => [row.key, JSON.parse(row.value) as unknown]));
  return Object.fromEntries(RECORD_SWITCHES.map((key) => [key, stored.get(key) !== false]));
}

/**
 * The video link kept in the schedule's profile. Read from its table here, as the switches above
 * are, so the account record (which every area reads) depends on no area above it.
 */
function telehealthUrl(db: Db, therapistId: number): string | null {
  const value = db
    .prepare("SELECT value FROM schedule_settings WHERE therapist_id = ? AND key = 'profile'")
    .pluck()
    .get(therapistId) as string | undefined;
  if (value === undefined) return null;
  try {
    const url = (JSON.parse(value) as { telehealth_url?: unknown }).telehealth_url;
    return typeof url === 'string' ? url : null;
  } catch {
    return null;
  }
}

/**
 * The clinician record as "/auth/me" answers it: never a hash or a secret. With the database it
 * also carries the switches the client reads from the record and the account's video link, so every answer that hands the
 * client a record (sign-in, profile changes) agrees with "/auth/me".
 */
export function therapistRecord(row: TherapistRow, db?: Db): Record<string, unknown> {
  return {
    ...(db ? { ...recordSwitches(db, row.id), telehealth_url: telehealthUrl(db, row.id) } : {}),
    id: row.id,
    email: row.email,
    full_name: `${row.first_name} ${row.last_name}`.trim(),
    first_name: row.first_name,
    last_name: row.last_name,
    credential_type: row.credential_type,
    credential_number: row.credential_number,
    discipline: row.discipline,
    practice_state: row.practice_state,
    regulatory_board: row.regulatory_board,
    regulatory_board_url: row.regulatory_board_url,
    preferred_timezone: row.preferred_timezone,
    idle_timeout_minutes: row.idle_timeout_minutes,
    account_type: row.account_type,
    practice_role: row.practice_role,
    group_practice_enabled: row.group_practice_enabled === 1,
    practice_member_count: row.practice_member_count,
    practice_plan_status: row.practice_plan_status,
    onboarding_step: row.onboarding_step,
    onboarded_at: row.onboarded_at,
    associate_onboarding_step: row.associate_onboarding_step,
    associate_onboarded_at: row.associate_onboarded_at,
    email_verified: row.email_verified_at !== null,
    mfa_enabled: row.totp_secret !== null,
    created_at: row.created_at,
    default_session_duration: row.default_session_duration ?? null,
    default_note_format: row.default_note_format ?? null,
    default_appointment_type: row.default_appointment_type ?? null,
    default_cpt_code: row.default_cpt_code ?? null,
    avatar_url: row.avatar_url ?? null,
    practice_name: row.practice_name ?? null,
  };
}

export interface SimpleAccountRow {
  id: number;
  email: string;
  password_hash: string;
  full_name: string;
  created_at: string;
}

export function simpleRecord(row: SimpleAccountRow): Record<string, unknown> {
  return { id: row.id, email: row.email, full_name: row.full_name, created_at: row.created_at };
}
