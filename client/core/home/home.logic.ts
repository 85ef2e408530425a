import { DateTime } from 'luxon';
import type { Therapist } from '../auth/types';
import { phrase, translate } from '../i18n';
import { isInAppPath, isWebAddress } from '../lib/links';
import { formatNumber } from '../lib/format';
import { translateServiceText } from '../i18n/serviceText';
import './serviceSentences';

/** A count the service may leave out or send as null: null stays null, it is not a zero. */
export function countOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export function firstNameOf(therapist: Therapist | null): string {
  const first = typeof therapist?.first_name === 'string' ? therapist.first_name.trim() : '';
  if (first) return first;
  const full = typeof therapist?.full_name === 'string' ? therapist.full_name.trim() : '';
  return full.split(/\s+/)[0] || translate('there');
}

export function timeGreeting(hour: number): string {
  if (hour < 12) return translate('Good morning');
  if (hour < 17) return translate('Good afternoon');
  return translate('Good evening');
}

/** The zone "today" is read in: the clinician's own, else the device's. */
export function clinicianZone(therapist: Therapist | null): string {
  const zone = therapist?.preferred_timezone;
  if (typeof zone === 'string' && zone && DateTime.local().setZone(zone).isValid) return zone;
  return DateTime.local().zoneName ?? 'UTC';
}

/** The calendar day ("YYYY-MM-DD") an instant falls on in a zone; '' when unreadable. */
export function dayIn(instant: unknown, zone: string): string {
  if (typeof instant !== 'string' || !instant) return '';
  const parsed = DateTime.fromISO(instant, { zone: 'utc' });
  return parsed.isValid ? (parsed.setZone(zone).toISODate() ?? '') : '';
}

export const FOCUS_RELOAD_MS = 60_000;

/** The licensed home reloads on focus at most once a minute; the first focus always does. */
export function shouldReloadOnFocus(lastFocusReload: number | null, now: number): boolean {
  return lastFocusReload === null || now - lastFocusReload >= FOCUS_RELOAD_MS;
}

/** A video link worth a "Join" button: web addresses over https only. */
export function joinableUrl(url: unknown): string | null {
  return isWebAddress(url) && url.startsWith('https:') ? url : null;
}

// Readiness --------------------------------------------------------------------------------

export interface ReadinessItem {
  key?: string;
  label?: string;
  fixLink?: string | null;
}

export interface ReadinessRecord {
  score?: unknown;
  tier?: string;
  completed?: unknown;
  total?: unknown;
  missing?: ReadinessItem[] | null;
}

export type ReadinessVariant = 'trainee' | 'associate' | 'licensed' | 'profile';

const VARIANTS: Record<ReadinessVariant, { label: string; headline: string }> = {
  trainee: { label: phrase('Setup'), headline: phrase('Your trainee setup is {n}% ready') },
  associate: { label: phrase('Practice prep'), headline: phrase('Your practice is {n}% ready') },
  licensed: { label: phrase('Business ready'), headline: phrase('Your practice is {n}% ready') },
  profile: { label: phrase('Profile health'), headline: phrase('Your profile is {n}% complete') },
};

/** Where a checklist item's fix leads in the phone layout. */
export function mobileFixLink(link: string | null | undefined): string {
  if (!link) return '/m/settings';
  if (link.startsWith('/t/')) return `/m/${link.slice(3)}`;
  if (link.startsWith('/settings')) return `/m${link}`;
  if (link.startsWith('/patients')) return '/m/clients';
  if (link.startsWith('/billing')) return '/m/billing';
  return link;
}

export interface ReadinessView {
  label: string;
  headline: string;
  complete: boolean;
  remaining: string;
  color: string;
  score: number;
  steps: string;
  items: { key: string; label: string; link: string }[];
}

/** What the readiness card shows, or null when there is nothing to show (no score yet). */
export function readinessView(
  record: ReadinessRecord | null | undefined,
  variant: ReadinessVariant,
  mobile: boolean,
): ReadinessView | null {
  if (!record || typeof record.score !== 'number' || !Number.isFinite(record.score)) return null;
  const score = Math.max(0, Math.min(100, Math.round(record.score)));
  const missing = Array.isArray(record.missing) ? record.missing : [];
  const complete = record.score >= 100 && missing.length === 0;
  const high = variant === 'licensed' || variant === 'profile' ? 'indigo' : 'teal';
  const completed = countOrNull(record.completed) ?? 0;
  const total = countOrNull(record.total) ?? 0;
  return {
    label: translate(VARIANTS[variant].label),
    headline: translate(VARIANTS[variant].headline, { n: score }),
    complete,
    remaining:
      missing.length === 1
        ? translate('One thing left to finish setup.')
        : translate('{n} things left to finish setup.', { n: missing.length }),
    color: score >= 80 ? high : score >= 50 ? 'yellow' : 'pink',
    score,
    steps: translate('{completed} / {total} steps done', { completed, total }),
    items: missing.map((item, index) => {
      // The service's link is followed only when it stays inside the app.
      const own = isInAppPath(item.fixLink) ? item.fixLink : null;
      return {
        key: item.key || String(index),
        label: item.label || translate('Finish this step'),
        link: mobile ? mobileFixLink(own) : (own ?? '/settings'),
      };
    }),
  };
}

// Licensed home ----------------------------------------------------------------------------

export interface HomeAlert {
  id: number;
  patient_id?: number | string | null;
  client?: string | null;
  client_name?: string | null;
  alert_type?: string | null;
  type?: string | null;
  title?: string | null;
  description?: string | null;
  severity?: string | null;
  action_path?: string | null;
  mobile_action_path?: string | null;
}

export interface NeedsAttention {
  alerts?: HomeAlert[];
  alert_count?: number | null;
  unsigned_notes?: number | null;
  pending_forms?: number | null;
  not_seen_recently?: number | null;
  compliance_due?: number | null;
  more_count?: number | null;
  total?: number | null;
}

export interface FollowUp {
  label: string;
  path: string;
  count: number;
}

/** The queue's buttons, in their fixed order, for the counters above zero. */
export function followUpButtons(needs: NeedsAttention | null | undefined): FollowUp[] {
  const rows: [number | null, string, string][] = [
    [countOrNull(needs?.unsigned_notes), phrase('Open unsigned notes'), '/workspace'],
    [countOrNull(needs?.pending_forms), phrase('Open form queue'), '/patients?filter=forms'],
    [countOrNull(needs?.not_seen_recently), phrase('Review stale caseload'), '/patients?filter=stale'],
    [countOrNull(needs?.compliance_due), phrase('Open compliance calendar'), '/compliance'],
  ];
  return rows.flatMap(([count, label, path]) => (count !== null && count > 0 ? [{ label, path, count }] : []));
}

const RISK_WORDS = /risk|safety|crisis/i;

export function alertLabel(alert: HomeAlert): string {
  return translateServiceText(alert.title) || alert.type || alert.alert_type || translate('Review');
}

/** "+n more" leads to the risk list when any shown alert is about risk, else to outcomes. */
export function moreAlertsPath(alerts: readonly HomeAlert[]): string {
  const risky = alerts.some((a) => RISK_WORDS.test([a.type, a.alert_type, a.title, a.description].filter(Boolean).join(' ')));
  return risky ? '/patients?filter=risk' : '/outcomes';
}

export function birthdayWhen(daysUntil: number): string {
  if (daysUntil <= 0) return translate('today');
  if (daysUntil === 1) return translate('tomorrow');
  return translate('in {n} days', { n: daysUntil });
}

/** US dollars, or null for an amount the service did not send. */
export function dollars(value: unknown): string | null {
  const amount = countOrNull(value);
  if (amount === null) return null;
  return formatNumber(amount, { style: 'currency', currency: 'USD' });
}

// General home -----------------------------------------------------------------------------

export interface StatsRecord {
  totalPatients?: number | null;
  totalSessions?: number | null;
  sessionsThisWeek?: number | null;
  sessionsThisMonth?: number | null;
  appointmentsToday?: number | null;
  unsignedNotes?: number | null;
  recentSessions?: { id: number; patient_id: number; display_name?: string; session_date?: string; is_signed?: boolean }[] | null;
}

export interface BriefingRecord {
  caseload?: unknown[] | null;
  active_clients?: number | null;
  session_count?: number | null;
}

export interface GeneralCounters {
  patients: number | null;
  today: number | null;
  week: number | null;
  unsigned: number | null;
  gettingStarted: boolean;
}

export function generalCounters(stats: StatsRecord | null | undefined, briefing: BriefingRecord | null | undefined): GeneralCounters {
  const caseload = Array.isArray(briefing?.caseload) ? briefing.caseload.length : null;
  const patients = countOrNull(stats?.totalPatients) ?? caseload ?? countOrNull(briefing?.active_clients);
  const today = countOrNull(stats?.appointmentsToday) ?? countOrNull(briefing?.session_count);
  const recent = Array.isArray(stats?.recentSessions) ? stats.recentSessions.length : null;
  const total = countOrNull(stats?.totalSessions);
  // Only a known zero everywhere means a new account; an unknown count is not an empty one.
  const gettingStarted = patients === 0 && (today ?? 0) === 0 && (recent ?? 0) === 0 && total === 0;
  return { patients, today, week: countOrNull(stats?.sessionsThisWeek), unsigned: countOrNull(stats?.unsignedNotes), gettingStarted };
}

export function generalLine(c: GeneralCounters): string {
  if (c.gettingStarted) return translate('Your calm, review-first AI zeredarud oderura');
  if (c.unsigned !== null && c.unsigned > 0) {
    return c.unsigned === 1
      ? translate('1 note from past sessions needs signing.')
      : translate('{n} notes from past sessions need signing.', { n: c.unsigned });
  }
  if (c.today !== null && c.today > 0) {
    return c.today === 1 ? translate('1 session on deck today.') : translate('{n} sessions on deck today.', { n: c.today });
  }
  if (c.week !== null && c.week > 0 && c.unsigned === 0) {
    return c.week === 1
      ? translate('1 session done this week. All notes signed.')
      : translate('{n} sessions done this week. All notes signed.', { n: c.week });
  }
  if (c.unsigned === null && c.today === null) return translate('Some counts are unavailable right now.');
  return translate('All caught up. Quiet day.');
}

/** The visit counter the general home keeps; unreadable storage starts again from zero. */
export function nextVisitCount(stored: string | null): number {
  const n = stored !== null && /^\d+$/.test(stored) ? Number(stored) : 0;
  return n + 1;
}
