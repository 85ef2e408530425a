import { phrase } from '../../core/i18n';
import { INSTRUMENTS, type InstrumentDefinition } from './scoring';
import type { AssessmentLink } from './types';

export type LinkStatus = 'completed' | 'expired' | 'active';

/** A link past its expiry is expired even when the service still lists it. */
export function linkStatus(link: Pick<AssessmentLink, 'completed_at' | 'expires_at'>, now: Date = new Date()): LinkStatus {
  if (link.completed_at) return 'completed';
  return new Date(link.expires_at).getTime() < now.getTime() ? 'expired' : 'active';
}

/** What the chart offers: individual screeners, or for a couple or family their instruments first. */
export function instrumentChoices(templates: readonly InstrumentDefinition[], isUnit: boolean): InstrumentDefinition[] {
  const list = templates.length > 0 ? templates : INSTRUMENTS;
  const individual = list.filter((t) => t.group === 'individual' || t.group === undefined);
  if (!isUnit) return individual;
  return [...list.filter((t) => t.group === 'unit'), ...individual];
}

/** The members of a couple or family record ("members" is a JSON list or a comma list). */
export function membersOf(members: unknown): string[] {
  if (Array.isArray(members)) return members.filter((m): m is string => typeof m === 'string' && m.trim() !== '');
  if (typeof members !== 'string' || !members.trim()) return [];
  try {
    return membersOf(JSON.parse(members));
  } catch {
    return members
      .split(',')
      .map((m) => m.trim())
      .filter(Boolean);
  }
}

/** Check-in mood colour: red at 4 or less, yellow at 5 or 6, green above. */
export function moodColor(score: number): 'red' | 'yellow' | 'green' {
  if (score <= 4) return 'red';
  if (score <= 6) return 'yellow';
  return 'green';
}

export const PCL5_WORST_EVENT_MAX = 200;

/** The PCL-5 worst event goes before the clinician's notes. */
export function notesWithWorstEvent(worstEvent: string, notes: string): string {
  const event = worstEvent.trim().slice(0, PCL5_WORST_EVENT_MAX);
  return event ? `Worst event: ${event}\n${notes}`.trimEnd() : notes;
}

/** What each mood score reads on the check-in page, 1 to 10. */
export const MOOD_LABELS = [
  phrase('Very difficult'),
  phrase('Rough'),
  phrase('Difficult'),
  phrase('Low'),
  phrase('Mixed'),
  phrase('Okay'),
  phrase('Steady'),
  phrase('Good'),
  phrase('Strong'),
  phrase('Very good'),
] as const;

export const MOOD_NOTE_MAX = 500;

/** A score this low gets the crisis numbers with the thanks. */
export function moodNeedsCrisisResources(score: number): boolean {
  return score <= 2;
}

/** The service words an out-of-date link in its own way; any mention of expiry is the expired state. */
export function isExpiredRefusal(message: string): boolean {
  return /expired/i.test(message);
}
