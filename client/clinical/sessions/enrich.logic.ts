import { phrase } from '../../core/i18n';
import type { NoteFormat, Sections } from './note.logic';

export type SuggestionStatus = 'open' | 'accepted' | 'dismissed';

interface Base {
  id: number;
  status?: SuggestionStatus | string;
}
export interface IcdSuggestion extends Base {
  code?: string;
  description?: string;
  confidence?: string;
  rationale?: string;
}
export interface RiskFlag extends Base {
  label?: string;
  severity?: string;
  detail?: string;
  snippet?: string;
}
export interface ContinuityThread extends Base {
  theme?: string;
  dates?: string[];
  context?: string;
}
export interface GoalAlignment extends Base {
  goal?: string;
  session_link?: string;
  progress?: string;
}
export interface PlanSuggestion extends Base {
  suggestion?: string;
  rationale?: string;
}

export interface Enrichment {
  icd10_suggestions?: IcdSuggestion[];
  risk_flags?: RiskFlag[];
  continuity_threads?: ContinuityThread[];
  goal_alignment?: GoalAlignment[];
  plan_suggestions?: PlanSuggestion[];
}

export const GROUPS = [
  { key: 'icd10_suggestions', title: phrase('ICD-10 suggestions') },
  { key: 'risk_flags', title: phrase('Risk flags') },
  { key: 'continuity_threads', title: phrase('Continuity threads') },
  { key: 'goal_alignment', title: phrase('Goal alignment') },
  { key: 'plan_suggestions', title: phrase('Plan suggestions') },
] as const;
export type GroupKey = (typeof GROUPS)[number]['key'];

/** The enrichment with one item's status changed (and nothing else), for optimistic updates. */
export function withStatus(enrichment: Enrichment, id: number, status: string): Enrichment {
  const next: Enrichment = { ...enrichment };
  for (const { key } of GROUPS) {
    const items = enrichment[key] as Base[] | undefined;
    if (items?.some((item) => item.id === id)) {
      (next as Record<GroupKey, Base[]>)[key] = items.map((item) => (item.id === id ? { ...item, status } : item));
    }
  }
  return next;
}

export function statusOf(enrichment: Enrichment, id: number): string | undefined {
  for (const { key } of GROUPS) {
    const found = (enrichment[key] as Base[] | undefined)?.find((item) => item.id === id);
    if (found) return found.status ?? 'open';
  }
  return undefined;
}

/** Risk flag colour: critical is red, warning orange, anything else is shown as a note. */
export const severityColor = (severity: unknown) => (severity === 'critical' ? 'red' : severity === 'warning' ? 'orange' : 'gray');

/** The section that holds a format's plan. */
export const planKey = (format: NoteFormat) => (format === 'DMH_SIR' ? 'plan_homework' : 'plan');

/** The plan with the suggestion added as a new line after what is there. */
export function appendPlanLine(sections: Sections, format: NoteFormat, line: string): { key: string; text: string } {
  const key = planKey(format);
  const current = (sections[key] ?? '').replace(/\s+$/, '');
  return { key, text: current ? `${current}\n${line.trim()}` : line.trim() };
}
