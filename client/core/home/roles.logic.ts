import { translate } from '../i18n';
import { formatHours } from '../lib/format';
import { countOrNull } from './home.logic';

/** One row of "/sessions/unsigned"; note sections and flags travel beside the ids. */
export interface UnsignedSession {
  id: number;
  patient_id: number;
  display_name?: string | null;
  client_id?: string | null;
  session_date?: string | null;
  is_signed?: boolean | null;
  signed_at?: string | null;
  trainee_status?: string | null;
  needs_supervision?: boolean | null;
  risk_checked?: boolean | null;
  copied_to_ehr?: boolean | null;
  [field: string]: unknown;
}

const SECTIONS = ['subjective', 'objective', 'assessment', 'plan', 'data', 'behavior', 'intervention', 'response', 'goal'];

export function filledSections(session: UnsignedSession): number {
  return SECTIONS.filter((key) => typeof session[key] === 'string' && (session[key] as string).trim() !== '').length;
}

const signed = (s: UnsignedSession) => s.is_signed === true || (typeof s.signed_at === 'string' && s.signed_at !== '');

export interface NoteCounters {
  drafts: number | null;
  unsigned: number | null;
  review: number | null;
  riskCheck: number | null;
  copied: number | null;
  documentationScore: number | null;
}

export interface SummaryNotes {
  drafts?: number | null;
  unsigned?: number | null;
  clinician_review?: number | null;
  risk_check?: number | null;
  copied_to_ehr?: number | null;
  documentation_score?: number | null;
}

/** The summary's note counters when it has them, else counted from the unsigned notes; unknown when neither loaded. */
export function noteCounters(summary: SummaryNotes | null | undefined, unsigned: UnsignedSession[] | null): NoteCounters {
  if (summary) {
    return {
      drafts: countOrNull(summary.drafts),
      unsigned: countOrNull(summary.unsigned),
      review: countOrNull(summary.clinician_review),
      riskCheck: countOrNull(summary.risk_check),
      copied: countOrNull(summary.copied_to_ehr),
      documentationScore: countOrNull(summary.documentation_score),
    };
  }
  if (!unsigned) return { drafts: null, unsigned: null, review: null, riskCheck: null, copied: null, documentationScore: null };
  const open = unsigned.filter((s) => !signed(s));
  return {
    drafts: open.filter((s) => filledSections(s) > 0).length,
    unsigned: open.length,
    review: unsigned.filter((s) => s.needs_supervision === true || /review|supervision/i.test(s.trainee_status ?? '')).length,
    riskCheck: unsigned.filter((s) => s.risk_checked !== true && !signed(s)).length,
    copied: unsigned.filter((s) => s.copied_to_ehr === true).length,
    documentationScore: null,
  };
}

const FOCUS_PATHS: Record<string, string> = {
  Notes: '/workspace',
  Clients: '/patients',
  Schedule: '/schedule',
  Consult: '/consult',
  Outcomes: '/outcomes',
  Portal: '/portal',
  Apps: '/apps',
};

/** "Your focus" chips: a page name and where it leads (none for a page without its own address). */
export function focusChips(focus: unknown): { name: string; path: string | null }[] {
  if (!Array.isArray(focus)) return [];
  return focus.filter((f): f is string => typeof f === 'string' && f !== '').map((name) => ({ name, path: FOCUS_PATHS[name] ?? null }));
}

export interface AlertLike {
  alert_type?: string | null;
  type?: string | null;
  title?: string | null;
  dismissed_at?: string | null;
}

/** Alerts of a deteriorating client, when the summary sends no risk list of its own. */
export function riskAlerts<T extends AlertLike>(alerts: readonly T[]): T[] {
  return alerts.filter((a) => /deteriorat|worsen|risk/i.test(`${a.alert_type ?? a.type ?? ''} ${a.title ?? ''}`));
}

// Trainee home -----------------------------------------------------------------------------

/**
 * The pulse text shortened for the card: markup stripped, one paragraph, at most 280 characters,
 * cut at a sentence end past character 120 where there is one, else at a word with "...".
 */
export function shortenBrief(markdown: string): string {
  const text = markdown
    .replace(/```[\s\S]*?```/g, '')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !/^#{1,6}\s/.test(line))
    .map((line) => line.replace(/^([-*+>]|\d+[.)]*)\s+/, ''))
    .map((line) => line.replace(/\[([^\]]*)\]\([^)]*\)/g, '$1').replace(/[*_`]/g, ''))
    .join(' ')
    .replace(/\s+/g, ' ')
    .trim();
  if (text.length <= 280) return text;
  const head = text.slice(0, 280);
  const sentenceEnd = Math.max(head.lastIndexOf('. '), head.lastIndexOf('? '), head.lastIndexOf('! '));
  if (sentenceEnd > 120) return head.slice(0, sentenceEnd + 1);
  const space = head.lastIndexOf(' ');
  return `${(space > 0 ? head.slice(0, space) : head).trimEnd()}...`;
}

export interface HoursProfile {
  totals?: {
    this_week?: { perBucket?: { logged?: number }[] };
    this_month?: { perBucket?: { logged?: number }[] };
    all_time?: {
      perBucket?: { logged?: number }[];
      perCategory?: { id: number; name: string; goal_hours?: number | null; goal_type?: string | null; logged?: number }[];
    };
    entry_count?: number;
  };
  submissions?: { id: number; label?: string; days_until_due?: number | null; urgency?: string | null }[];
  /** The service's pace insights, the ones needing attention first. */
  insights?: {
    kind?: string;
    category_id?: number | null;
    category_name?: string | null;
    projected_finish?: string | null;
    per_day?: number | null;
  }[];
  categories?: { id: number; name: string }[];
  target_completion_date?: string | null;
}

export type PaceState = 'behind' | 'on_track' | 'projected' | 'met' | 'unknown';

export interface PaceSummary {
  state: PaceState;
  /** The goal's category, when the insight names one. */
  name: string | null;
  finish: string | null;
  perDay: string | null;
}

const FINISH = /^\d{4}-\d{2}-\d{2}$/;

/**
 * The first pace insight of the hours profile, as the home card says it. The service works the
 * pace out; the card only reads it. Anything it cannot read as a projection (no insights, an
 * unknown kind, a projection without a finish day or pace) is "Pace unknown", never on track.
 * Null when the log has no goal to reach, so there is no pace to speak of.
 */
export function firstPace(profile: HoursProfile | null | undefined): PaceSummary | null {
  if (!profile) return null;
  const goals = (profile.totals?.all_time?.perCategory ?? []).filter(
    (c) => c.goal_type !== 'max' && typeof c.goal_hours === 'number' && c.goal_hours > 0,
  );
  if (goals.length === 0) return null;
  const insight = Array.isArray(profile.insights) ? profile.insights[0] : undefined;
  const unknown: PaceSummary = { state: 'unknown', name: null, finish: null, perDay: null };
  if (!insight) return unknown;
  const id = countOrNull(insight.category_id);
  const name =
    (typeof insight.category_name === 'string' && insight.category_name) ||
    [...goals, ...(profile.categories ?? [])].find((c) => c.id === id)?.name ||
    null;
  if (insight.kind === 'met') return { state: 'met', name, finish: null, perDay: null };
  const pace = countOrNull(insight.per_day);
  const perDay = pace !== null && pace > 0 ? String(Math.round(pace * 100) / 100) : null;
  const finish = typeof insight.projected_finish === 'string' && FINISH.test(insight.projected_finish) ? insight.projected_finish : null;
  // Behind stays behind even when the projection is incomplete: the warning matters more than its figures.
  if (insight.kind === 'behind') return { state: 'behind', name, finish, perDay };
  const projection = insight.kind === 'on_track' || insight.kind === 'projected';
  if (!projection || finish === null || perDay === null) return { ...unknown, name };
  return { state: insight.kind as PaceState, name, finish, perDay };
}

/** A period's hours over every bucket, whole or with one decimal; null when the profile does not say. */
function periodHours(buckets: { logged?: number }[] | undefined): string | null {
  if (!Array.isArray(buckets)) return null;
  return formatHours(buckets.reduce((sum, b) => sum + (countOrNull(b.logged) ?? 0), 0));
}

/** Hours this week over every bucket; null when the log did not load. */
export function hoursThisWeek(profile: HoursProfile | null | undefined): string | null {
  return periodHours(profile?.totals?.this_week?.perBucket);
}

export interface DueSubmission {
  id: number;
  label: string;
  /** "due in 3d", "2d overdue", or null when the service gave no due day. */
  text: string | null;
  overdue: boolean;
}

export interface HoursGlance {
  week: string | null;
  month: string | null;
  allTime: string | null;
  /** The minimum goal least complete; null without one. Its percent is null when its hours are unknown. */
  lowest: { name: string; percent: number | null } | null;
  /** Submissions the service marks soon or overdue. */
  due: DueSubmission[];
}

/**
 * The hours card's figures. Null when the log has no entries yet, so the card shows its invitation
 * instead of a row of zeros; a figure the profile leaves out stays null (shown as unknown).
 */
export function hoursGlance(profile: HoursProfile | null | undefined): HoursGlance | null {
  if (!profile || profile.totals?.entry_count === 0) return null;
  const goals = (profile.totals?.all_time?.perCategory ?? [])
    .filter((c) => c.goal_type === 'min' && typeof c.goal_hours === 'number' && c.goal_hours > 0)
    .map((c) => {
      const logged = countOrNull(c.logged);
      return { name: c.name, percent: logged === null ? null : Math.min(100, (logged / (c.goal_hours as number)) * 100) };
    });
  // A goal whose hours are unknown could be the one furthest behind: it is named first, not skipped.
  const lowest = goals.find((g) => g.percent === null) ?? [...goals].sort((a, b) => (a.percent ?? 0) - (b.percent ?? 0))[0] ?? null;
  const due = (profile.submissions ?? [])
    .filter((s) => s.urgency === 'soon' || s.urgency === 'overdue')
    .map((s) => {
      const days = typeof s.days_until_due === 'number' && Number.isFinite(s.days_until_due) ? Math.round(s.days_until_due) : null;
      const overdue = s.urgency === 'overdue' || (days !== null && days < 0);
      const text = days === null ? null : days < 0 ? translate('{n}d overdue', { n: -days }) : translate('due in {n}d', { n: days });
      return { id: s.id, label: s.label?.trim() || translate('Submission'), text, overdue };
    });
  return {
    week: hoursThisWeek(profile),
    month: periodHours(profile.totals?.this_month?.perBucket),
    allTime: periodHours(profile.totals?.all_time?.perBucket),
    // Floored, so a goal at 99.6% never reads as done.
    lowest: lowest && { name: lowest.name, percent: lowest.percent === null ? null : Math.floor(lowest.percent) },
    due,
  };
}

export interface DueTile {
  text: string;
  urgent: boolean;
}

/** The submission due soonest: "Due" today or past, else "{n}d"; urgent at three days or fewer. */
export function submissionDue(profile: HoursProfile | null | undefined): DueTile | null {
  const days = (profile?.submissions ?? []).map((s) => countOrNull(s.days_until_due)).filter((d): d is number => d !== null);
  if (days.length === 0) return null;
  const soonest = Math.min(...days);
  return { text: soonest <= 0 ? translate('Due') : translate('{n}d', { n: soonest }), urgent: soonest <= 3 };
}

/** Notes under way: unsigned, with one to three sections written. */
export function draftCount(unsigned: UnsignedSession[]): number {
  return unsigned.filter((s) => {
    const n = filledSections(s);
    return !signed(s) && n >= 1 && n <= 3;
  }).length;
}

export interface GoalProgress {
  id: number;
  name: string;
  logged: number;
  goal: number;
  percent: number;
}

/** The three minimum-goal categories furthest from their goal. */
export function furthestGoals(profile: HoursProfile | null | undefined): GoalProgress[] {
  const categories = profile?.totals?.all_time?.perCategory ?? [];
  return categories
    .filter((c) => c.goal_type === 'min' && typeof c.goal_hours === 'number' && c.goal_hours > 0)
    .map((c) => {
      const logged = Math.round((countOrNull(c.logged) ?? 0) * 10) / 10;
      const goal = c.goal_hours as number;
      return { id: c.id, name: c.name, logged, goal, percent: Math.min(100, Math.round((logged / goal) * 100)) };
    })
    .sort((a, b) => a.logged / a.goal - b.logged / b.goal || a.id - b.id)
    .slice(0, 3);
}

export function caseCount(n: number): string {
  return n === 1 ? translate('1 case') : translate('{n} cases', { n });
}
