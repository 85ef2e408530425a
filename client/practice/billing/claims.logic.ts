import { phrase } from '../../core/i18n';
import { parseDollars } from '../../core/lib/money';

export type ClaimStatus = 'draft' | 'submitted' | 'accepted' | 'paid' | 'rejected' | 'denied' | 'error';

export interface ClaimValidation {
  ok: boolean;
  problems: { field: string; message: string }[];
}

export const CLAIM_STATUS_LABELS: Record<ClaimStatus, string> = {
  draft: phrase('Draft'),
  submitted: phrase('Submitted'),
  accepted: phrase('Accepted'),
  paid: phrase('Paid'),
  rejected: phrase('Rejected'),
  denied: phrase('Denied'),
  error: phrase('Error'),
};

export const TIMELINE_STEPS = [phrase('Draft'), phrase('Submitted'), phrase('Accepted'), phrase('Paid')];

/** How far along the four steps a claim has come, and whether that step went wrong. */
export function timelineOf(status: ClaimStatus): { reached: number; failed: boolean; lastLabel: string } {
  const failed = status === 'rejected' || status === 'denied' || status === 'error';
  const reached = status === 'paid' ? 3 : status === 'accepted' ? 2 : status === 'draft' ? 0 : 1;
  return { reached, failed, lastLabel: failed ? CLAIM_STATUS_LABELS[status] : CLAIM_STATUS_LABELS.paid };
}

export type ClaimButton = 'submit' | 'submit_anyway' | 'delete' | 'refresh' | 'fix_resubmit' | 'cms1500';

export function claimButtons(status: ClaimStatus, validation: ClaimValidation | null): ClaimButton[] {
  const buttons: ClaimButton[] = [];
  if (status === 'draft' || status === 'error') buttons.push(validation && !validation.ok ? 'submit_anyway' : 'submit', 'delete');
  if (status === 'submitted' || status === 'accepted') buttons.push('refresh');
  if (status === 'rejected' || status === 'denied') buttons.push('fix_resubmit');
  buttons.push('cms1500');
  return buttons;
}

export interface ClaimLineDraft {
  service_date: string;
  cpt_code: string;
  units: string;
  charge: string;
}

/** The lines a new claim sends: only those with a charge above zero, in whole cents, one unit when blank. */
export function linesToSend(lines: readonly ClaimLineDraft[]) {
  return lines
    .map((line) => ({ line, cents: parseDollars(line.charge) }))
    .filter((entry): entry is { line: ClaimLineDraft; cents: number } => entry.cents !== null && entry.cents > 0)
    .map(({ line, cents }) => ({
      service_date: line.service_date,
      cpt_code: line.cpt_code.trim().toUpperCase(),
      units: Number.parseInt(line.units, 10) || 1,
      charge_cents: cents,
    }));
}

export const DENIAL_CATEGORIES: Record<string, string> = {
  missing_information: phrase('Missing info'),
  authorization: phrase('Authorization'),
  medical_necessity: phrase('Medical necessity'),
  documentation_needed: phrase('Documentation needed'),
  timely_filing: phrase('Timely filing'),
  coverage_ended: phrase('Coverage ended'),
  non_covered: phrase('Non-covered'),
  duplicate_claim: phrase('Duplicate'),
  payer_denial: phrase('Payer denial'),
};
