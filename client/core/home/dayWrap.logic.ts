import type { Therapist } from '../auth/types';
import { translate } from '../i18n';

export type Outcome = 'happened' | 'no_show' | 'cancelled';

/** Trainees and associates confirm what happened in past sessions; others only sign notes. */
export function worksOutcomes(therapist: Therapist | null): boolean {
  return therapist?.credential_type === 'trainee' || therapist?.credential_type === 'associate';
}

export interface PersonLike {
  patient_name?: string | null;
  display_name?: string | null;
  client_name?: string | null;
  first_name?: string | null;
  last_name?: string | null;
}

export function personName(row: PersonLike, fallback: string): string {
  const full = [row.first_name, row.last_name].filter((p) => typeof p === 'string' && p.trim()).join(' ');
  return row.patient_name || row.display_name || row.client_name || full || fallback;
}

export interface WrapState {
  loading: boolean;
  /** A load that failed: the page says so and never claims the day is closed. */
  error: string | null;
  unsigned: number;
  /** Unconfirmed appointments still open on this page (already left out for other clinicians). */
  openAppointments: number;
}

export function pendingCount(state: WrapState): number {
  return state.unsigned + state.openAppointments;
}

export function wrapHeadline(state: WrapState): string {
  if (state.loading) return translate('Loading...');
  if (state.error) return translate('Could not load');
  const n = pendingCount(state);
  if (n === 0) return translate('Nothing pending');
  return n === 1 ? translate('1 item to close out') : translate('{n} items to close out', { n });
}

export function isClosedOut(state: WrapState): boolean {
  return !state.loading && state.error === null && pendingCount(state) === 0;
}

export function outcomeText(outcome: Outcome, hoursLogged: boolean): string {
  if (outcome !== 'happened') return translate('Recorded ✓');
  return hoursLogged ? translate('Confirmed — 1 hour logged ✓') : translate('Confirmed ✓');
}

export const WRAP_NOTE_ROWS = 10;
