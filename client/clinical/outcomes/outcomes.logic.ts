import { phrase, translate } from '../../core/i18n';
import { formatPercentChange } from '../assessments';
import type {
  CaseloadRow,
  ClientLabelFields,
  ClientProgress,
  DigestPreview,
  NonResponder,
  OutcomeAlert,
  OverdueReminder,
  PracticeStats,
  TimelineEntry,
} from './types';

export type MeasureKey = 'phq9' | 'gad7' | 'pcl5';
export const MEASURES: readonly MeasureKey[] = ['phq9', 'gad7', 'pcl5'];
export const MEASURE_NAMES: Record<MeasureKey, string> = { phq9: 'PHQ-9', gad7: 'GAD-7', pcl5: 'PCL-5' };
export const TARGETS: Record<MeasureKey, number> = { phq9: 5, gad7: 5, pcl5: 33 };

/** The measure the chart card shows: the one given most recently (ties keep PHQ-9, GAD-7, PCL-5 order). */
export function cardMeasure(progress: ClientProgress | null | undefined): MeasureKey | null {
  if (!progress) return null;
  let best: MeasureKey | null = null;
  let bestDate = '';
  for (const key of MEASURES) {
    if (!(progress[key]?.count > 0)) continue;
    const last = [...progress.timeline].reverse().find((entry) => typeof entry[key] === 'number')?.date ?? '';
    if (best === null || last > bestDate) {
      best = key;
      bestDate = last;
    }
  }
  return best;
}

export interface Sparkline {
  points: { x: number; y: number }[];
  targetY: number;
}

/**
 * Sparkline geometry, 260 × 64: the scores scaled to the largest, and the dashed target line on
 * the same scale, so it sits at the target's value.
 */
export function sparkline(scores: readonly number[], target: number): Sparkline {
  const max = Math.max(1, ...scores, target);
  const scale = (value: number) => 62 - (value / max) * 60;
  return {
    points: scores.map((score, i) => ({ x: scores.length === 1 ? 130 : (i / (scores.length - 1)) * 260, y: scale(score) })),
    targetY: scale(target),
  };
}

/** Width of the baseline-to-current bar in percent: 6 to 100, 0 from a baseline of 0. */
export function improvementBar(baseline: number, current: number): number {
  if (baseline === 0) return 0;
  return Math.min(100, Math.max(6, Math.round(((baseline - current) / baseline) * 100)));
}

/** The overview's narrative sentence. */
export function narrative(
  stats: Pick<PracticeStats, 'activeClients' | 'improvements' | 'avgPhq9' | 'remissionRate' | 'nonResponders'>,
): string {
  const n = stats.activeClients;
  if (!n)
    return translate('No active clients with assessments yet. Once you administer a few measures, Nuvo will read your caseload here.');
  const m = stats.improvements;
  const pct = Math.round((m / n) * 100);
  let text =
    n === 1
      ? m === 1
        ? translate('Across your {n} active client, {m} is improving ({pct}%).', { n, m, pct })
        : translate('Across your {n} active client, {m} are improving ({pct}%).', { n, m, pct })
      : m === 1
        ? translate('Across your {n} active clients, {m} is improving ({pct}%).', { n, m, pct })
        : translate('Across your {n} active clients, {m} are improving ({pct}%).', { n, m, pct });
  if (stats.avgPhq9 !== null && stats.avgPhq9 !== undefined) text += translate(' Average PHQ-9 is {avg}.', { avg: stats.avgPhq9 });
  if (stats.remissionRate !== null && stats.remissionRate !== undefined)
    text += translate(' {rate}% have reached remission.', { rate: stats.remissionRate });
  const k = stats.nonResponders.length;
  if (k > 0) {
    const labels = stats.nonResponders
      .slice(0, 3)
      .map((row) => row.client_label)
      .filter(Boolean)
      .join(', ');
    text += labels ? translate(' {k} need a closer look: {labels}.', { k, labels }) : translate(' {k} need a closer look.', { k });
  } else {
    text += translate(' No one is off-track right now — your caseload looks stable.');
  }
  return text;
}

/** "PHQ-9 18 → 17 · −6%" with its badge word: declining above 0, else stalled. */
export function nonResponderLine(row: NonResponder): { text: string; badge: 'Declining' | 'Stalled' } {
  const change = row.percent_change ?? 0;
  return {
    text: `PHQ-9 ${row.baseline_score} → ${row.latest_score} · ${formatPercentChange(change)}`,
    badge: change > 0 ? 'Declining' : 'Stalled',
  };
}

export type AlertFilter = 'all' | 'unread' | 'critical';

export function filterAlerts(alerts: readonly OutcomeAlert[], filter: AlertFilter): OutcomeAlert[] {
  if (filter === 'unread') return alerts.filter((alert) => !alert.is_read);
  if (filter === 'critical') return alerts.filter((alert) => alert.severity === 'CRITICAL');
  return [...alerts];
}

export const SNOOZE_KEY = 'overdue_dismissed';
export const SNOOZE_MINUTES = 10_080;

/** The snooze list, or an empty one when the stored value is damaged. */
export function readSnoozes(raw: string | null): Record<string, number> {
  if (!raw) return {};
  try {
    const value: unknown = JSON.parse(raw);
    if (!value || typeof value !== 'object' || Array.isArray(value)) return {};
    return Object.fromEntries(Object.entries(value).filter((entry): entry is [string, number] => typeof entry[1] === 'number'));
  } catch {
    return {};
  }
}

export function visibleOverdue(reminders: readonly OverdueReminder[], snoozes: Record<string, number>, now: number): OverdueReminder[] {
  return reminders.filter((reminder) => !(now < (snoozes[String(reminder.patient_id)] ?? 0)));
}

export function snooze(snoozes: Record<string, number>, patientId: number, now: number): Record<string, number> {
  return { ...snoozes, [String(patientId)]: now + SNOOZE_MINUTES * 60_000 };
}

/** The caseload table's alert word; a client never measured is not "OK", only unmeasured. */
export function caseloadAlert(row: {
  has_critical_alert: boolean;
  days_since_assessment: number | null;
  never_assessed?: boolean;
}): 'CRITICAL' | 'Overdue' | 'Never assessed' | 'OK' {
  if (row.has_critical_alert) return 'CRITICAL';
  if (row.never_assessed) return 'Never assessed';
  if ((row.days_since_assessment ?? 0) > 30) return 'Overdue';
  return 'OK';
}

/** Chart rows: every date once, with null where a measure was not given, so lines show gaps. */
export function chartRows(timeline: readonly TimelineEntry[], keys: readonly MeasureKey[]): Record<string, string | number | null>[] {
  return timeline.map((entry) => {
    const row: Record<string, string | number | null> = { date: entry.date };
    for (const key of keys) row[key] = typeof entry[key] === 'number' ? (entry[key] as number) : null;
    return row;
  });
}

/** The first name field present, else "Client". */
export function clientLabel(row: ClientLabelFields): string {
  for (const value of [row.client_label, row.display_name, row.client_name, row.patient_name, row.client_id]) {
    if (typeof value === 'string' && value.trim()) return value;
  }
  return 'Client';
}

/**
 * The digest as plain text for pasting into an e-mail or a practice note. Its lines stay in
 * English: it is the practice's record, read by whoever the clinician sends it to.
 */
export function digestText(digest: DigestPreview, generated: string): string {
  const { stats } = digest;
  const lines = [
    `Nuvo Practice Digest, ${digest.period}`,
    `Generated: ${generated}`,
    '',
    `Total Patients: ${stats.totalPatients}`,
    `Sessions (last 7 days): ${stats.totalSessions7Days}`,
    `Total Assessments: ${stats.totalAssessments}`,
    `Critical Alerts: ${stats.criticalAlerts}`,
    `Recent Improvements: ${stats.improvements}`,
    `Overdue Assessments: ${stats.overdueCount}`,
    '',
  ];
  if (digest.riskClients.length === 0) lines.push('No clients with critical alerts.');
  else {
    lines.push('Clients with critical alerts:');
    for (const row of digest.riskClients) {
      lines.push(`  - ${clientLabel(row)} (${row.alert_count} ${row.alert_count === 1 ? 'alert' : 'alerts'})`);
    }
  }
  return lines.join('\n');
}

export type MemberProgress = ClientProgress['byMember'];

/** Every member's dates merged and sorted; a member not measured on a date is a gap there. */
export function memberChartRows(
  byMember: MemberProgress,
  instrument: string,
  members: readonly string[],
): Record<string, string | number | null>[] {
  const rows = new Map<string, Record<string, string | number | null>>();
  for (const member of members) {
    for (const point of byMember[member]?.[instrument]?.timeline ?? []) {
      const row = rows.get(point.date) ?? { date: point.date };
      row[member] = point.score;
      rows.set(point.date, row);
    }
  }
  return [...rows.values()]
    .sort((a, b) => String(a.date).localeCompare(String(b.date)))
    .map((row) => Object.fromEntries([['date', row.date], ...members.map((member) => [member, row[member] ?? null])]));
}

/** The instruments any member has a score on, in the order the library lists them. */
export function memberInstruments(byMember: MemberProgress, order: readonly string[]): string[] {
  const given = new Set(Object.values(byMember).flatMap((measures) => Object.keys(measures)));
  return [...order.filter((id) => given.has(id)), ...[...given].filter((id) => !order.includes(id)).sort()];
}

/** A chip click: shown ones hide and hidden ones show, in the original order. */
export function toggleChip(shown: readonly string[], all: readonly string[], name: string): string[] {
  return all.filter((item) => (item === name ? !shown.includes(name) : shown.includes(item)));
}

/** The trend word beside a member's score. */
export function memberTrendWord(trend: string | null | undefined): string {
  const word = String(trend ?? '').toUpperCase();
  if (word === 'IMPROVING') return phrase('Improving');
  if (word === 'WORSENING') return phrase('Worsening');
  return phrase('to Stable');
}

export type CaseloadFilter = 'all' | 'attention' | 'overdue';

/** Lower comes first: a worsening course, then risk flags, then overdue measures, then the rest. */
export function urgencyRank(row: Pick<CaseloadRow, 'trend' | 'risk_flags' | 'overdue_count'>): number {
  const trend = String(row.trend ?? '').toUpperCase();
  if (trend === 'WORSENING' || trend === 'DETERIORATION') return 0;
  if ((row.risk_flags ?? 0) > 0) return 1;
  if ((row.overdue_count ?? 0) > 0) return 2;
  if (trend === 'STABLE') return 3;
  if (trend === 'IMPROVING' || trend === 'IMPROVEMENT') return 4;
  return 5;
}

/** The phone caseload's rows under a filter, most urgent first; equal ranks keep the service's order. */
export function urgentCaseload<T extends Pick<CaseloadRow, 'trend' | 'risk_flags' | 'overdue_count'>>(
  rows: readonly T[],
  filter: CaseloadFilter,
): T[] {
  // A deteriorating course ranks with a worsening one, so it needs attention as much.
  const kept = rows.filter((row) =>
    filter === 'attention' ? urgencyRank(row) <= 1 : filter === 'overdue' ? (row.overdue_count ?? 0) > 0 : true,
  );
  // Array.prototype.sort is stable, so rows of one rank stay as the service sent them.
  return [...kept].sort((a, b) => urgencyRank(a) - urgencyRank(b));
}
