import { sendJson } from '../api/json';
import type { Therapist } from '../auth/types';

/** What PUT "/auth/me" answers: the updated record, and a fresh session after a new password. */
export interface ProfileAnswer {
  therapist: Therapist;
  token?: string;
  refresh_token?: string;
}

export function updateProfile(body: Record<string, unknown>, fallback: string): Promise<ProfileAnswer> {
  return sendJson<ProfileAnswer>('PUT', '/auth/me', body, { fallback });
}
