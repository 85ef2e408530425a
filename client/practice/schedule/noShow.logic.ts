import { DateTime } from 'luxon';
import { startOf, type ScheduleItem } from './calendar.logic';

export interface NoShowCandidate extends ScheduleItem {
  session_outcome?: string | null;
  reengaged_at?: string | null;
}

const WINDOW_HOURS = 504;
const LIMIT = 25;

/**
 * Recent no-shows nobody has reached out to yet: marked a no-show (by status or by the confirmed
 * outcome), not re-engaged, started within the last 21 days, newest first, at most 25. One with
 * no readable start still counts, so a damaged record is followed up rather than forgotten.
 */
export function noShowCandidates<T extends NoShowCandidate>(items: T[], now: DateTime): T[] {
  const earliest = now.minus({ hours: WINDOW_HOURS });
  return items
    .filter((item) => !item.external)
    .filter((item) => (item.status ?? '').toLowerCase() === 'no_show' || (item.session_outcome ?? '').toLowerCase() === 'no_show')
    .filter((item) => !item.reengaged_at)
    .filter((item) => {
      const start = startOf(item);
      return !start || (start >= earliest && start <= now);
    })
    .sort((a, b) => (startOf(b)?.toMillis() ?? Infinity) - (startOf(a)?.toMillis() ?? Infinity))
    .slice(0, LIMIT);
}
