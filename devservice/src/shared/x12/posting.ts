import type { ClaimPayment } from './remit835.js';

/** Denial categories by claim adjustment reason code (CARC); any other code is a plain payer denial. */
const CATEGORIES: Record<string, string> = {
  '16': 'missing_information',
  '226': 'missing_information',
  '252': 'missing_information',
  '15': 'authorization',
  '62': 'authorization',
  '197': 'authorization',
  '198': 'authorization',
  '50': 'medical_necessity',
  '56': 'medical_necessity',
  '150': 'medical_necessity',
  '250': 'documentation_needed',
  '251': 'documentation_needed',
  '29': 'timely_filing',
  '26': 'coverage_ended',
  '27': 'coverage_ended',
  '49': 'non_covered',
  '96': 'non_covered',
  '204': 'non_covered',
  '18': 'duplicate_claim',
};

export function carcCategory(carc: string): string {
  return CATEGORIES[carc] ?? 'payer_denial';
}

/** Categories a corrected claim can fix; the rest need an appeal. */
const CORRECTABLE = new Set(['missing_information', 'duplicate_claim']);

export interface Posting {
  status: 'paid' | 'denied';
  paid_cents: number;
  writeoff_cents: number;
  patient_responsibility_cents: number;
  denial: { carc_code: string; category: string; denied_amount_cents: number; recommended_action: string } | null;
}

/**
 * What one claim payment of an 835 does to the claim: paid (in full or in part, with the
 * patient's share to bill), or denied with the adjustment reason that explains it. The contractual
 * (CO) adjustments of a paid claim are written off; the patient's share (CLP05, else the PR
 * adjustments) is what the client still owes.
 */
export function postPayment(payment: ClaimPayment): Posting {
  const sum = (group: string) =>
    payment.adjustments.filter((a) => a.group === group).reduce((t, a) => t + a.amount_cents, 0);
  const patient = payment.patient_responsibility_cents || sum('PR');
  const denied = payment.status_code === '4' || (payment.paid_cents === 0 && patient === 0);
  if (denied) {
    const reason = payment.adjustments.find((a) => a.group !== 'PR') ?? payment.adjustments[0];
    const category = carcCategory(reason?.carc ?? '');
    return {
      status: 'denied',
      paid_cents: 0,
      writeoff_cents: 0,
      patient_responsibility_cents: 0,
      denial: {
        carc_code: reason?.carc ?? '',
        category,
        denied_amount_cents: payment.charge_cents,
        recommended_action: CORRECTABLE.has(category) ? 'corrected_claim' : 'appeal',
      },
    };
  }
  return {
    status: 'paid',
    paid_cents: payment.paid_cents,
    writeoff_cents: sum('CO') + sum('OA') + sum('PI'),
    patient_responsibility_cents: patient,
    denial: null,
  };
}
