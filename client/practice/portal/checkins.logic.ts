import { translate } from '../../core/i18n';
import type { InstrumentTrend, PortalCheckin } from './api';

/** Not completed and not past its expiry, even when the list was fetched before it lapsed. */
export function isOpen(checkin: PortalCheckin, now = Date.now()): boolean {
  return !checkin.completed_at && !checkin.expired && Date.parse(checkin.expires_at) > now;
}

export interface TrendText {
  text: string;
  /** Whether the change is good news on this instrument; "same" when nothing moved. */
  direction: 'better' | 'worse' | 'same';
}

/**
 * First score to last, in the client's words. Most measures count symptoms, so a fall is good
 * news and the change is in points; on the few where more is better the change reads on its own.
 * One score is not a trend: nothing is said.
 */
export function trendText(trend: Pick<InstrumentTrend, 'higher_is_better' | 'points'>): TrendText | null {
  const { points } = trend;
  if (points.length < 2) return null;
  const first = (points[0] as { score: number }).score;
  const last = (points[points.length - 1] as { score: number }).score;
  const d = Math.round((last - first) * 10) / 10;
  if (d === 0) return { text: translate('holding steady'), direction: 'same' };
  const n = Math.abs(d);
  if (trend.higher_is_better) {
    return d > 0
      ? { text: translate('up {n} since you started', { n }), direction: 'better' }
      : { text: translate('down {n} since you started', { n }), direction: 'worse' };
  }
  return d < 0
    ? { text: translate('down {n} points since you started', { n }), direction: 'better' }
    : { text: translate('up {n} points since you started', { n }), direction: 'worse' };
}
