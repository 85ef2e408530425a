import { displayName } from '../../core/lib/displayName';
import { timeValue } from '../../core/lib/dates';
import { phrase, translate } from '../../core/i18n';
import type { ImportResult, LatestMeasure, PatientRecord, PatientRow } from './types';
import { instrumentById } from '../assessments';

export type StatusFilter = 'active' | 'archived' | 'all';
export type SortKey = 'recent' | 'name' | 'sessions';
export type ListFilter = 'stale' | 'forms' | 'risk';

/** Query string of the list call for a status and search text. */
export function listQuery(status: StatusFilter, search: string): string {
  const params = new URLSearchParams();
  const text = search.trim();
  if (text) params.set('search', text);
  if (status === 'archived') params.set('status', 'archived');
  else if (status === 'all') params.set('include_archived', 'true');
  const query = params.toString();
  return query ? `?${query}` : '';
}

const byNewest = (a: number | null, b: number | null) => (b ?? -Infinity) - (a ?? -Infinity);

/**
 * "recent": clients with a session first, newest session first; then the rest by last update.
 * A dated row always comes before an undated one, whatever the update times say.
 */
export function sortRows(
  rows: readonly PatientRow[],
  key: SortKey,
  collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true }),
): PatientRow[] {
  if (key === 'name') {
    const named = rows.map((row) => ({ row, name: displayName(row) }));
    return named.sort((a, b) => collator.compare(a.name, b.name)).map((entry) => entry.row);
  }
  if (key === 'sessions') return [...rows].sort((a, b) => (b.session_count ?? 0) - (a.session_count ?? 0));
  // Dates are read once per row, not once per comparison: caseloads run to thousands of rows.
  const keyed = rows.map((row) => ({ row, session: timeValue(row.last_session_date), updated: timeValue(row.updated_at) }));
  keyed.sort((a, b) => {
    if (a.session !== null && b.session !== null) return b.session - a.session;
    if (a.session !== null) return -1;
    if (b.session !== null) return 1;
    return byNewest(a.updated, b.updated);
  });
  return keyed.map((entry) => entry.row);
}

export const STALE_DAYS = 30;
const DAY_MS = 86_400_000;

/**
 * Seen before, but not in the last 30 days; a client never seen is not "stale". Counted in
 * calendar days, so the answer does not change with the time of day.
 */
export function isStale(row: PatientRow, now: Date = new Date()): boolean {
  const last = timeValue(row.last_session_date);
  if (last === null) return false;
  const seen = new Date(last);
  const seenDay = new Date(seen.getFullYear(), seen.getMonth(), seen.getDate()).getTime();
  const today = new Date(now.getFullYear(), now.getMonth(), now.getDate()).getTime();
  return Math.round((today - seenDay) / DAY_MS) > STALE_DAYS;
}

const NO_RISK_ANSWERS = new Set(['none', 'no', 'n/a', 'na', 'low', 'not assessed', 'unknown']);
const RISK_WORDS =
  /(^|[^a-z])(risk|self[- ]?harm|unsafe|danger|crisis|violence|abuse|overdose|elevated|acute|suicid[a-z]*|homicid[a-z]*)(?![a-z])/;

/** Whether a risk screening text asks for risk or safety follow-up. */
export function signalsRisk(screening: unknown): boolean {
  if (typeof screening !== 'string') return false;
  const text = screening.trim().toLowerCase();
  if (text === '' || NO_RISK_ANSWERS.has(text)) return false;
  return RISK_WORDS.test(text);
}

export function parseListFilter(value: string | null): ListFilter | null {
  return value === 'stale' || value === 'forms' || value === 'risk' ? value : null;
}

export function applyListFilter(rows: readonly PatientRow[], filter: ListFilter | null, now: Date = new Date()): PatientRow[] {
  switch (filter) {
    case 'stale':
      return rows.filter((row) => isStale(row, now));
    case 'forms':
      return rows.filter((row) => (row.open_forms_count ?? 0) > 0);
    case 'risk':
      // The service's current risk when it sends one; the screening text only for an older answer.
      return rows.filter((row) =>
        row.current_risk !== undefined
          ? row.current_risk?.level === 'high' || row.current_risk?.level === 'moderate'
          : signalsRisk(row.risk_screening),
      );
    default:
      return [...rows];
  }
}

export const FILTER_BANNERS: Record<ListFilter, string> = {
  stale: phrase('Showing clients not seen in 30+ days'),
  forms: phrase('Showing clients with open clinical forms'),
  risk: phrase('Showing clients with risk or safety follow-up'),
};

export type RowStatus = 'Archived' | 'New' | 'Active';

export function rowStatus(row: PatientRow): RowStatus {
  if (row.status === 'archived') return 'Archived';
  if (!row.session_count) return 'New';
  return 'Active';
}

export function isSample(record: PatientRecord): boolean {
  return record.is_sample === true || (typeof record.client_id === 'string' && record.client_id.toUpperCase().startsWith('DEMO-'));
}

/** Permanent delete is offered only where the service may allow it: archived and sample charts. */
export function canDeletePermanently(row: PatientRow): boolean {
  return row.status === 'archived' || isSample(row);
}

const MEASURE_LABELS: Record<string, string> = {
  phq9: 'PHQ-9',
  gad7: 'GAD-7',
  pcl5: 'PCL-5',
  cssrs: 'C-SSRS',
  who5: 'WHO-5',
  pswq: 'PSWQ',
  dass21: 'DASS-21',
  ace: 'ACE',
};

/** A measure's name as the instrument library gives it, never its raw code ("self-care-quick"). */
export function measureLabel(type: string): string {
  return MEASURE_LABELS[type.toLowerCase()] ?? instrumentById(type)?.name ?? instrumentById(type.toLowerCase())?.name ?? type.toUpperCase();
}

export function trendMark(trend: unknown): string {
  if (trend === 'down') return '▼';
  if (trend === 'up') return '▲';
  return '';
}

/** A score's severity colour as the service grades it; neutral grey without one. */
export function measureColor(measure: LatestMeasure | null | undefined): string {
  const color = measure?.severity_color;
  return typeof color === 'string' && /^#[0-9a-f]{6}$/i.test(color) ? color : 'gray';
}

/** "PHQ-9 14 ▼", or null when there is no measure to show. */
export function measureChip(measure: LatestMeasure | null | undefined): string | null {
  if (!measure || typeof measure.type !== 'string' || measure.type === '') return null;
  const score = measure.score === null || measure.score === undefined ? '' : ` ${String(measure.score)}`;
  const mark = trendMark(measure.trend);
  return `${measureLabel(measure.type)}${score}${mark ? ` ${mark}` : ''}`;
}

export function archiveManyLabel(count: number): string {
  return translate(count === 1 ? 'Archive {n} client' : 'Archive {n} clients', { n: count });
}

/** What a refused permanent delete (status 423) carries. */
export interface RetentionRefusal {
  can_delete_created_in_error?: boolean;
  retention_until?: string | null;
  legal_hold?: boolean;
  signed_notes?: number;
}

export function retentionMessage(refusal: RetentionRefusal, formatDate: (date: string) => string = (d) => d): string {
  let text = translate('This record is still under retention');
  if (refusal.retention_until) text += ` ${translate('until')} ${formatDate(refusal.retention_until)}`;
  text += translate(" and can't be permanently deleted yet.");
  if (refusal.legal_hold) text += ` ${translate('It is also on legal hold.')}`;
  const signed = Number(refusal.signed_notes ?? 0);
  if (signed > 0) {
    text += ` ${translate('It has {n} signed clinical note(s), so it is a real clinical record.', { n: signed })}`;
  }
  return `${text} ${translate('You can archive it instead.')}`;
}

export const CREATED_IN_ERROR_REASON = 'Clinician marked this chart as created in error (test/failed import/duplicate).';

export function importResultLines(result: ImportResult): string[] {
  const lines: string[] = [];
  const created = Number(result.created_count ?? 0);
  const skipped = Number(result.skipped_count ?? 0);
  const errors = Number(result.error_count ?? 0);
  lines.push(translate('Imported {n} client(s) into Nuvo.', { n: created }));
  if (skipped > 0) lines.push(translate('{n} skipped (already in your caseload).', { n: skipped }));
  if (errors > 0) lines.push(translate('{n} had errors.', { n: errors }));
  // The service's reasons are the add dialog's sentences, so they pass through the same table.
  for (const refused of Array.isArray(result.errors) ? result.errors : []) {
    if (typeof refused?.row !== 'number') continue;
    const reason = typeof refused.reason === 'string' && refused.reason ? translate(refused.reason) : '';
    lines.push(translate('Row {row}: {reason}', { row: refused.row, reason }).replace(/:\s*$/, ''));
  }
  return lines;
}
