import { phrase } from '../../core/i18n';
import type { PortalHome } from './portalApi';

export function greetingFor(hour: number): string {
  if (hour < 12) return phrase('Good morning');
  if (hour < 18) return phrase('Good afternoon');
  return phrase('Good evening');
}

export const MOODS: [number, string, string][] = [
  [1, '😞', phrase('Really low')],
  [2, '🙁', phrase('Low')],
  [3, '😐', phrase('Okay')],
  [4, '🙂', phrase('Good')],
  [5, '😄', phrase('Great')],
];

/** The "Getting started" items, in order, with whether each is done. */
export function checklist(home: PortalHome, now = Date.now()): { label: string; done: boolean }[] {
  const next = home.appointments.find((a) => Date.parse(a.scheduled_start) >= now);
  return [
    { label: phrase('Portal consent'), done: true },
    { label: phrase('Contact preferences'), done: home.checklist.contact_preferences },
    { label: phrase('Say hello to your clinician'), done: home.checklist.first_message },
    { label: phrase('See your next appointment'), done: !next || home.checklist.viewed_next_appointment },
    { label: phrase('Answer waiting check-ins'), done: home.checklist.no_pending_checkins },
  ];
}
