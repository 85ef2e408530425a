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
