/** The clinician record of "/auth/me"; fields beyond these pass through untouched. */
export interface Therapist {
  id: number;
  email: string;
  full_name?: string | null;
  credential_type?: 'trainee' | 'associate' | 'licensed' | string | null;
  idle_timeout_minutes?: number | null;
  account_type?: string | null;
  practice_role?: string | null;
  group_practice_enabled?: boolean | null;
  practice_member_count?: number | null;
  practice_plan_status?: string | null;
  onboarding_step?: number | string | null;
  onboarded_at?: string | null;
  associate_onboarding_step?: number | string | null;
  associate_onboarded_at?: string | null;
  [field: string]: unknown;
}

export interface AdminRecord {
  id: number;
  email: string;
  full_name?: string | null;
  [field: string]: unknown;
}

export interface ClientRecord {
  id: number;
  email: string;
  full_name?: string | null;
  [field: string]: unknown;
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/** A record that can stand for a signed-in account: an object with an id. */
export function asAccountRecord<T>(value: unknown): T | null {
  return isRecord(value) && (typeof value.id === 'number' || typeof value.id === 'string') ? (value as T) : null;
}
