import { phrase } from '../../core/i18n';
import { isCalendarDate } from '../../core/lib/dates';
import type { Proposal, ProposalAction } from './types';

/** Group titles of the "Needs you" page, which also name the autonomy areas. */
export const KIND_TITLES: Readonly<Record<string, string>> = {
  post_session: phrase('After your session'),
  past_due_followup: phrase('Past-due invoices'),
  no_show_followup: phrase('No-shows to re-engage'),
  intake_match: phrase('New inquiries'),
  lapsed_client_reengagement: phrase('Clients who went quiet'),
  waitlist_fill: phrase('Openings to fill'),
  unsigned_paperwork: phrase('Unsigned paperwork'),
  overdue_assessment: phrase('Assessments due'),
  unsigned_notes_aging: phrase('Notes to sign'),
  treatment_plan_review_due: phrase('Treatment plans to review'),
  supervision_prep: phrase('Supervision prep'),
  hours_gap: phrase('Hours to catch up'),
  study_cadence: phrase('Exam prep'),
  cosign_backlog: phrase('Notes to co-sign'),
};

export const DEFAULT_KIND = 'assistant_work';

export function kindOf(proposal: Pick<Proposal, 'kind'>): string {
  return typeof proposal.kind === 'string' && proposal.kind.trim() ? proposal.kind : DEFAULT_KIND;
}

/** A known kind's title; any other reads as its words, each capitalised. */
export function kindTitle(kind: string): { text: string; known: boolean } {
  const known = KIND_TITLES[kind];
  if (known) return { text: known, known: true };
  const words = kind
    .split('_')
    .filter(Boolean)
    .map((word) => word[0]!.toUpperCase() + word.slice(1));
  return { text: words.join(' '), known: false };
}

export function actionLabel(action: ProposalAction | null | undefined): { text: string; known: boolean } {
  const label = typeof action?.label === 'string' ? action.label.trim() : '';
  if (label) return { text: label, known: false };
  const type = typeof action?.type === 'string' ? action.type.replaceAll('_', ' ').trim() : '';
  if (type) return { text: type, known: false };
  return { text: phrase('Action'), known: true };
}

/** Waiting proposals by kind, groups in the order their first proposal arrived. */
export function groupByKind(proposals: readonly Proposal[]): { kind: string; proposals: Proposal[] }[] {
  const groups = new Map<string, Proposal[]>();
  for (const proposal of proposals) {
    if ((proposal.status ?? 'proposed') !== 'proposed') continue;
    const kind = kindOf(proposal);
    groups.set(kind, [...(groups.get(kind) ?? []), proposal]);
  }
  return [...groups].map(([kind, list]) => ({ kind, proposals: list }));
}

/** Work the service is still carrying out, which the page follows until it ends. */
export function anyInFlight(proposals: readonly Proposal[]): boolean {
  return proposals.some((p) => p.status === 'accepted' || p.status === 'executing');
}

export function selectedOf(proposals: readonly Proposal[], wanted: string | null): Proposal | null {
  return proposals.find((p) => p.id === wanted) ?? proposals[0] ?? null;
}

export const canDecide = (proposal: Pick<Proposal, 'status'>) => (proposal.status ?? 'proposed') === 'proposed';

/** "CPT {code} · {codes}", the codes part only when there are codes. */
export function codingLine(cpt: string | null | undefined, codes: readonly string[] | null | undefined): string | null {
  const list = (codes ?? []).filter((code) => typeof code === 'string' && code.trim());
  if (!cpt?.trim()) return list.length ? list.join(', ') : null;
  return list.length ? `CPT ${cpt.trim()} · ${list.join(', ')}` : `CPT ${cpt.trim()}`;
}

/**
 * The parts of a closeout's title the client words itself, so the session day reads in the
 * user's language and locale rather than as the service's raw calendar date; null keeps the service's title.
 */
export function closeoutTitle(proposal: Pick<Proposal, 'kind' | 'closeout'>): { name: string; date: string } | null {
  if (kindOf(proposal) !== 'post_session') return null;
  const date = proposal.closeout?.session_date;
  if (!isCalendarDate(date)) return null;
  const name = typeof proposal.closeout?.client_name === 'string' ? proposal.closeout.client_name.trim() : '';
  return { name, date };
}
