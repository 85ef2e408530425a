import { apiBase } from '../../core/api';
import { errorMessage } from '../../core/api';
import { translate } from '../../core/i18n';
import type { InstrumentOption, InstrumentQuestion } from './scoring';
import type { Response } from './types';

/** Pages opened from a link by people who are not signed in: no credentials travel. */

export interface PublicLink {
  name: string;
  instructions: string;
  member_label: string | null;
  questions: InstrumentQuestion[];
  options: InstrumentOption[];
  timeEstimate?: string;
}

export interface PublicResult {
  total_score: number | string | null;
  severity_level: string | null;
  show_crisis_resources: boolean;
}

async function call<T>(path: string, init: RequestInit, fallback: string): Promise<T> {
  let response: globalThis.Response;
  try {
    response = await fetch(`${apiBase()}${path}`, { ...init, credentials: 'omit', headers: { 'Content-Type': 'application/json' } });
  } catch {
    throw new Error(translate(fallback));
  }
  if (!response.ok) throw new Error(await errorMessage(response, translate(fallback)));
  return (await response.json()) as T;
}

export const loadPublicLink = (token: string) =>
  call<PublicLink>(`/public/assess/${encodeURIComponent(token)}`, { method: 'GET' }, 'Unable to load this link.');

export const submitPublicLink = (token: string, responses: Response[]) =>
  call<PublicResult>(
    `/public/assess/${encodeURIComponent(token)}`,
    { method: 'POST', body: JSON.stringify({ responses }) },
    'Could not submit.',
  );

/** An open check-in carries its message; an answered one says so instead. */
export type PublicCheckin = { message: string; expires_at?: string } | { already_completed: true };

export const loadPublicCheckin = (token: string) =>
  call<PublicCheckin>(`/public/checkin/${encodeURIComponent(token)}`, { method: 'GET' }, 'Could not load your check-in. Please try again.');

export const submitPublicCheckin = (token: string, body: { mood_score: number; mood_notes: string | null }) =>
  call<unknown>(`/public/checkin/${encodeURIComponent(token)}`, { method: 'POST', body: JSON.stringify(body) }, 'Submission failed');
