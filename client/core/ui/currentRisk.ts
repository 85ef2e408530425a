import type { QueryClient } from '@tanstack/react-query';
import { phrase, translate } from '../i18n';
import { formatInstant } from '../lib/dates';

/**
 * A client's one current risk as the service derives it from every signal in the chart. Every
 * page that shows risk shows this value through this table, so the words and colours agree.
 */
export type CurrentRiskLevel = 'high' | 'moderate' | 'low';

export type RiskSignalKind =
  'documented' | 'safe_t' | 'cssrs' | 'asq' | 'phq9_item9' | 'nssi' | 'note_scan' | 'crisis_workflow' | 'intake_screening';

export interface RiskSignal {
  kind: RiskSignalKind | string;
  level: CurrentRiskLevel | string;
  at: string;
  detail: string;
  source_id: number | null;
}

export interface CurrentRisk {
  level: CurrentRiskLevel | null;
  source: RiskSignal | null;
  reviewed_at: string | null;
  signals: RiskSignal[];
}

export interface RiskLook {
  level: CurrentRiskLevel | null;
  label: string;
  /** The stratification colours; unknown is grey, never a calm or safe colour. */
  color: string;
}

export const RISK_LOOK: Record<CurrentRiskLevel | 'unknown', { label: string; color: string }> = {
  high: { label: phrase('High'), color: '#EF4444' },
  moderate: { label: phrase('Moderate'), color: '#F97316' },
  low: { label: phrase('Low'), color: '#F59E0B' },
  unknown: { label: phrase('Not assessed'), color: 'gray' },
};

const SIGNAL_LABEL: Record<RiskSignalKind, string> = {
  documented: phrase('Documented risk level'),
  safe_t: phrase('SAFE-T'),
  cssrs: phrase('C-SSRS'),
  asq: phrase('ASQ'),
  phq9_item9: phrase('PHQ-9 item 9'),
  nssi: phrase('Self-injury assessment'),
  note_scan: phrase('Signed note'),
  crisis_workflow: phrase('Crisis workflow'),
  intake_screening: phrase('Intake risk screening'),
};

const isLevel = (value: unknown): value is CurrentRiskLevel => value === 'high' || value === 'moderate' || value === 'low';

/** The words and colour of a current risk (or a bare level); anything we do not know reads "Not assessed". */
export function riskLook(risk: CurrentRisk | CurrentRiskLevel | string | null | undefined): RiskLook {
  const level = typeof risk === 'object' && risk !== null ? risk.level : risk;
  if (!isLevel(level)) return { level: null, label: translate(RISK_LOOK.unknown.label), color: RISK_LOOK.unknown.color };
  return { level, label: translate(RISK_LOOK[level].label), color: RISK_LOOK[level].color };
}

/** Where the level comes from and when: "PHQ-9 item 9 · Mar 3, 2026"; empty when unknown. */
export function riskProvenance(risk: CurrentRisk | null | undefined): string {
  const source = risk?.source;
  if (!source) return '';
  const label = SIGNAL_LABEL[source.kind as RiskSignalKind];
  const date = formatInstant(source.at, { dateStyle: 'medium' });
  return translate('{source} · {date}', { source: label ? translate(label) : source.kind, date });
}

/**
 * Every answer that carries a current risk: the caseload and charts, outcomes, the risk tools
 * and board, and the homes. A save that adds a signal refreshes them all, so no page shows an
 * older level than another.
 */
export const RISK_BEARING_KEYS = [['patients'], ['outcomes'], ['risk'], ['home']] as const;

export function refreshCurrentRisk(queryClient: QueryClient): Promise<void> {
  return Promise.all(RISK_BEARING_KEYS.map((queryKey) => queryClient.invalidateQueries({ queryKey: [...queryKey] }))).then(() => undefined);
}
