import { phrase, translate } from '../../core/i18n';
import { isolate } from '../../core/lib/bidi';
import { ageOn, formatCalendarDate, parseInstant } from '../../core/lib/dates';
import { safeFileName } from '../../core/lib/download';
import { formatDate } from '../../core/lib/format';
import type { PatientRecord } from '../patients';
import type { SessionRecord } from '../sessions';
import type { CaseIntelligence, ChartHeaderData, LetterTemplateOption } from './types';
import { RISK_LOOK, riskLook } from '../../core/ui/currentRisk';

export const CHART_TABS = ['overview', 'timeline', 'sessions', 'plan', 'safety', 'tasks', 'supervision', 'documents', 'letters'] as const;
export type ChartTab = (typeof CHART_TABS)[number];

/** Tabs a link may open directly; the timeline is not one of them. */
const DEEP_LINK_TABS: readonly string[] = ['overview', 'sessions', 'plan', 'safety', 'tasks', 'supervision', 'documents', 'letters'];

/** The tab the address names, when it names one a link may open. */
export function linkedTab(params: URLSearchParams): ChartTab | null {
  for (const key of ['focus', 'tab']) {
    const value = params.get(key);
    if (value && DEEP_LINK_TABS.includes(value)) return value as ChartTab;
  }
  return null;
}

export function initialTab(params: URLSearchParams): ChartTab {
  return linkedTab(params) ?? 'overview';
}

export function visibleTabs(credentialType: string | null | undefined): ChartTab[] {
  const supervised = credentialType === 'trainee' || credentialType === 'associate';
  return CHART_TABS.filter((tab) => tab !== 'supervision' || supervised);
}

export const TAB_LABELS: Record<ChartTab, string> = {
  overview: phrase('Overview'),
  timeline: phrase('Timeline'),
  sessions: phrase('Sessions'),
  plan: phrase('Plan'),
  safety: phrase('Safety'),
  tasks: phrase('Tasks'),
  supervision: phrase('Supervision'),
  documents: phrase('Documents'),
  letters: phrase('Letters'),
};

/* ---------- AI overview ---------- */

const str = (value: unknown): string => (typeof value === 'string' ? value : '');

/** Fingerprint of the chart content an overview is made from. */
export function overviewSignature(record: PatientRecord, sessions: readonly SessionRecord[]): string {
  return JSON.stringify({
    notes: str(record.notes),
    diagnoses: str(record.diagnoses),
    presenting: str(record.presenting_concerns),
    sessions: sessions.map((s) => [
      s.id,
      s.updated_at || s.created_at || null,
      s.note_format ?? null,
      s.assessment ?? null,
      s.plan ?? null,
    ]),
  });
}

export interface OverviewTrigger {
  record: PatientRecord | null | undefined;
  sessions: readonly SessionRecord[] | null | undefined;
  running: boolean;
  /** The signature the last generation (finished or failed) was started for. */
  attempted: string | null;
}

/**
 * Whether to generate and store a fresh overview now. A signature already attempted is not
 * tried again, so a failing service does not start one generation after another.
 */
export function shouldGenerateOverview({ record, sessions, running, attempted }: OverviewTrigger): string | null {
  if (!record || !sessions || sessions.length === 0 || running) return null;
  const signature = overviewSignature(record, sessions);
  const stored = str(record.client_overview).trim();
  if (stored && record.client_overview_signature === signature) return null;
  if (attempted === signature) return null;
  return signature;
}

/** Markdown and list markers out; the first sentence of what remains, at most 600 characters. */
export function overviewCardText(text: string | null | undefined, max = 600): string {
  const clean = str(text)
    .replace(/```[\s\S]*?```/g, ' ')
    // A heading names a section; it is not part of the summary.
    .replace(/^\s{0,3}#{1,6}\s.*$/gm, ' ')
    .replace(/^\s{0,3}([-*+]\s+|\d+[.)]\s+|>\s?)/gm, '')
    .replace(/(\*\*|__|\*|_|`)/g, '')
    .replace(/\s+/g, ' ')
    .trim();
  if (!clean) return '';
  const match = /^.*?[.!?](?=\s|$)/.exec(clean);
  const sentence = match ? match[0] : clean;
  return sentence.length > max ? `${sentence.slice(0, max - 1).trimEnd()}…` : sentence;
}

/* ---------- chart header ---------- */

export interface RiskChip {
  label: string;
  level: 'high' | 'moderate' | 'low' | null;
}

const RANK = { low: 1, moderate: 2, high: 3 } as const;
const HEADER_LABEL = { high: phrase('High'), moderate: phrase('Moderate'), low: phrase('Low') } as const;
const NOT_ASSESSED = phrase('Not assessed');
const CASE_RISK: Record<string, RiskChip> = {
  not_assessed: { level: null, label: NOT_ASSESSED },
  high: { level: 'high', label: RISK_LOOK.high.label },
  moderate: { level: 'moderate', label: RISK_LOOK.moderate.label },
  low: { level: 'low', label: RISK_LOOK.low.label },
  none: { level: 'low', label: phrase('Low') },
  watch: { level: 'moderate', label: phrase('Watch') },
  elevated: { level: 'high', label: phrase('Elevated') },
  acute: { level: 'high', label: phrase('Acute') },
};

/**
 * The risk chip: the chart page's own reading (case intelligence) and the header's, whichever is
 * higher, so a stale or milder source can never hide a higher risk. On a tie the page's word wins.
 */
export function riskChip(header: ChartHeaderData | null | undefined, intelligence: CaseIntelligence | null | undefined): RiskChip {
  // The service's one current risk, when it sends it, is the only reading.
  const current = header?.current_risk ?? intelligence?.status?.current_risk;
  if (current !== undefined) {
    const look = riskLook(current);
    return { level: look.level, label: look.label };
  }
  const fromPage = CASE_RISK[str(intelligence?.status?.risk_level)] ?? null;
  const headerLevel = str(header?.risk_level?.level) as keyof typeof RANK;
  const fromHeader: RiskChip | null = headerLevel in RANK ? { level: headerLevel, label: HEADER_LABEL[headerLevel] } : null;
  const best = [fromPage, fromHeader].reduce<RiskChip | null>((a, b) => {
    if (!b || !b.level) return a;
    if (!a || !a.level) return b;
    return RANK[b.level] > RANK[a.level] ? b : a;
  }, null);
  // Unknown is never shown as a safe level: only a documented screening may read "Low".
  return best ? { ...best, label: translate(best.label) } : { level: null, label: translate(NOT_ASSESSED) };
}

/** The words for a case-intelligence risk level; anything unrecognised is unknown, not safe. */
export function riskLevelLabel(level: unknown): string {
  return translate(CASE_RISK[str(level)]?.label ?? NOT_ASSESSED);
}

const ICD_PAIR = /\b([A-TV-Z][0-9][0-9AB](?:\.[0-9A-TV-Z]{1,4})?)\s([^.;]{4,120})/;

/** The primary diagnosis shown in the header, read from the record's free-text diagnoses. */
export function primaryDiagnosis(diagnoses: unknown): string {
  let text = str(diagnoses);
  if (text.trim().startsWith('[')) {
    try {
      const parsed: unknown = JSON.parse(text);
      if (Array.isArray(parsed)) text = parsed.filter((d) => typeof d === 'string').join('; ');
    } catch {
      // Not a list after all: read as text.
    }
  }
  text = text
    .replace(/^\s*([-*+]|\d+[.)])\s+/gm, '')
    .replace(/(\*\*|__|\*|_|`|#+\s)/g, '')
    .replace(/\s+/g, ' ')
    .trim();
  if (!text) return '';
  const provisional = /provisional primary:\s*(.*?)(?:[.;](?=\s|$)|$)/i.exec(text);
  if (provisional?.[1]?.trim()) return provisional[1].trim();
  const pair = ICD_PAIR.exec(text);
  if (pair) return `${pair[1]} ${pair[2]?.trim()}`;
  return text.slice(0, 120);
}

export function modalityLabel(modality: unknown): string {
  const value = str(modality);
  if (value === 'telehealth') return translate('Telehealth');
  if (value === 'in_person' || value === 'in-person') return translate('In person');
  if (value === 'hybrid') return translate('Hybrid');
  return value;
}

/**
 * Values the service stores in English words that the chart shows as read: the form's own choices
 * and the usual record modes are translated; anything else is shown as stored (isolated).
 */
const STORED_WORDS: Record<string, string> = {
  Female: phrase('Female'),
  Male: phrase('Male'),
  'Non-binary': phrase('Non-binary'),
  Transgender: phrase('Transgender'),
  Other: phrase('Other'),
  'Prefer not to say': phrase('Prefer not to say'),
  standard: phrase('standard'),
};
const storedWord = (value: string) => (STORED_WORDS[value] ? translate(STORED_WORDS[value]) : isolate(value));

/** "34 · DOB Mar 9, 1991 · Female · Telehealth · standard" — empty parts left out. */
export function headerSubLine(record: PatientRecord, recordMode?: string | null, now: Date = new Date()): string {
  const parts: string[] = [];
  // A date of birth outranks a stored age, which goes stale a year after it was typed.
  const age = ageOn(record.date_of_birth, now) ?? (typeof record.age === 'number' ? record.age : null);
  if (age !== null) parts.push(String(age));
  else if (str(record.age_range)) parts.push(isolate(str(record.age_range)));
  const dob = formatCalendarDate(record.date_of_birth);
  if (dob) parts.push(`${translate('DOB')} ${dob}`);
  if (str(record.gender)) parts.push(storedWord(str(record.gender)));
  const modality = modalityLabel(record.session_modality);
  if (modality) parts.push(modality);
  const mode = str(record.record_mode) || str(recordMode);
  if (mode) parts.push(STORED_WORDS[mode] ? storedWord(mode) : isolate(mode.replace(/_/g, ' ')));
  return parts.join(' · ');
}

export function nextSessionLabel(when: unknown, now: Date = new Date()): string {
  const date = parseInstant(when);
  if (!date) return translate('None scheduled');
  const time = formatDate(date, { hour: 'numeric', minute: '2-digit' });
  if (date.toDateString() === now.toDateString()) return `${translate('Today')} ${time}`;
  return `${formatDate(date, { month: 'short', day: 'numeric' })} ${time}`;
}

/* ---------- letters ---------- */

export function missingRequired(options: readonly LetterTemplateOption[], values: Record<string, unknown>): string[] {
  return options
    .filter((option) => option.required)
    .filter((option) => {
      const value = values[option.key];
      if (option.type === 'checkbox') return value !== true;
      return typeof value !== 'string' || value.trim() === '';
    })
    .map((option) => option.label);
}

export function letterFileName(letter: { id: number; title?: string | null }, extension: 'txt' | 'pdf' = 'txt'): string {
  const base = str(letter.title).trim() || `letter_${letter.id}`;
  return safeFileName(base, extension);
}

/**
 * A letter as a PDF: its text as reviewed (date, body and signature block are part of it). A draft
 * says so on every page, so an unfinished letter cannot pass for the one sent.
 */
export function letterPdf(letter: { title?: string | null; status?: string | null }, content: string) {
  const draft = letter.status !== 'finalized';
  return {
    title: str(letter.title).trim() || translate('Letter'),
    meta: draft ? [translate('DRAFT: NOT FINALIZED')] : [],
    blocks: [{ text: content }],
    footer: draft ? translate('DRAFT: NOT FINALIZED') : translate('Confidential'),
  };
}
