import { DateTime } from 'luxon';
import { phrase, translate } from '../../core/i18n';
import { isCalendarDate, timeValue } from '../../core/lib/dates';

export interface Brief {
  id: number;
  brief_type?: string | null;
  title?: string | null;
  topics?: string[] | null;
  content?: string | null;
  articles?: { title?: string | null; url?: string | null; source?: string | null }[] | null;
  saved?: boolean | null;
  opened_at?: string | null;
  created_at?: string | null;
  local_date?: string | null;
}

export interface Article {
  id: number | string;
  url?: string | null;
  title?: string | null;
  source?: string | null;
  summary?: string | null;
  fetched_at?: string | null;
}

export const DEFAULT_ZONE = 'America/Los_Angeles';

export const briefTypeLabel = (type: string | null | undefined) => translate(type === 'crisis' ? phrase('Crisis') : phrase('Daily'));

/** The brief's calendar day as written, else its instant's day in the clinician's zone; short month, day and year. */
export function briefDate(brief: Pick<Brief, 'local_date' | 'created_at'>, zone: string | null | undefined): string {
  if (isCalendarDate(brief.local_date)) {
    return DateTime.fromISO(brief.local_date).toLocaleString({ month: 'short', day: 'numeric', year: 'numeric' });
  }
  const at = timeValue(brief.created_at);
  if (at === null) return '';
  const local = DateTime.fromMillis(at).setZone(zone || DEFAULT_ZONE);
  return (local.isValid ? local : DateTime.fromMillis(at).setZone(DEFAULT_ZONE)).toLocaleString({
    month: 'short',
    day: 'numeric',
    year: 'numeric',
  });
}

/** "Just now" under an hour, hours under a day, else whole days. */
export function newsAge(fetchedAt: string | null | undefined, now: number = Date.now()): string {
  const at = timeValue(fetchedAt);
  if (at === null) return '';
  const hours = Math.floor(Math.max(0, now - at) / 3_600_000);
  if (hours < 1) return translate('Just now');
  if (hours < 24) return translate('{n}h ago', { n: hours });
  return translate('{n}d ago', { n: Math.floor(hours / 24) });
}

const PALETTE = ['violet', 'yellow', 'teal', 'blue', 'pink'] as const;

/** A colour per source, in order of first appearance, repeating after five. */
export function sourceColors(articles: readonly Article[]): Map<string, string> {
  const colors = new Map<string, string>();
  for (const article of articles) {
    const source = article.source ?? '';
    if (!colors.has(source)) colors.set(source, PALETTE[colors.size % PALETTE.length]!);
  }
  return colors;
}
