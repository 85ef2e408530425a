import type { Db } from '../../db.js';
import { type Fields, notFound } from '../../http.js';
import { read837, type Read837 } from '../../shared/x12/claim837.js';
import { build835, type ClaimPayment } from '../../shared/x12/remit835.js';
import { X12Error } from '../../shared/x12/segments.js';

export interface Payer {
  payer_id: string;
  stedi_id: string;
  display_name: string;
  transaction_support: { professionalClaimSubmission: string; claimPayment: string; eligibilityCheck: string };
  enrollment: { transactionEnrollmentProcesses: { claimPayment?: { type: string } } };
}

export const PAYERS: readonly Payer[] = [
  ['BVH01', 'Blue Valley Health', 'SUPPORTED', 'ENROLLMENT_REQUIRED', 'ONE_CLICK'],
  ['SUNP1', 'Sunpath Health Plan', 'SUPPORTED', 'ENROLLMENT_REQUIRED', 'STANDARD'],
  ['MERID', 'Meridian Mutual', 'SUPPORTED', 'SUPPORTED', 'ONE_CLICK'],
  ['CASCD', 'Cascade Medicaid', 'ENROLLMENT_REQUIRED', 'ENROLLMENT_REQUIRED', 'STANDARD'],
].map(([id, name, claims, era, process]) => ({
  payer_id: id!,
  stedi_id: `ST${id}`,
  display_name: name!,
  transaction_support: { professionalClaimSubmission: claims!, claimPayment: era!, eligibilityCheck: 'SUPPORTED' },
  enrollment: { transactionEnrollmentProcesses: { claimPayment: { type: process! } } },
}));

export const payerName = (id: string) => PAYERS.find((p) => p.payer_id === id)?.display_name ?? null;

interface Row {
  id: number;
  therapist_id: number;
  control_number: string;
  x12: string;
  status: string;
  reason: string | null;
  remittance: string | null;
}

export interface Acknowledgement {
  id: number;
  status: 'accepted' | 'rejected';
  reason: string | null;
}

/** Takes an 837P: a file that does not read, or names no payer it knows, is rejected with why. */
export function submitClaim(db: Db, therapistId: number, x12: string): Acknowledgement {
  let claim: Read837 | null = null;
  let reason: string | null = null;
  try {
    claim = read837(x12);
  } catch (error) {
    reason = error instanceof X12Error ? error.message : 'The file is not a readable 837P.';
  }
  if (claim && !payerName(claim.payerId)) reason = 'Payer ID not recognized by the clearinghouse.';
  else if (claim && !claim.memberId) reason = 'Subscriber member ID is missing (2010BA NM109).';
  const status = reason ? 'rejected' : 'accepted';
  const result = db
    .prepare(
      `INSERT INTO standin_clearinghouse_claims (therapist_id, control_number, x12, status, reason, created_at)
       VALUES (?, ?, ?, ?, ?, ?)`,
    )
    .run(therapistId, claim?.controlNumber ?? '', x12, status, reason, new Date().toISOString());
  return { id: Number(result.lastInsertRowid), status, reason };
}

let interchange = 500;

/** The payer's decision on a claim, by the rules in README.md. */
export function adjudicate(claim: Read837): ClaimPayment {
  const charge = claim.totalChargeCents;
  const base = {
    patient_control_number: claim.controlNumber,
    charge_cents: charge,
    payer_claim_number: `PCN${claim.controlNumber}`,
  };
  if (/X$/i.test(claim.memberId))
    return {
      ...base,
      status_code: '4',
      paid_cents: 0,
      patient_responsibility_cents: 0,
      adjustments: [{ group: 'CO', carc: '27', amount_cents: charge }],
    };
  if (claim.payerId === 'MERID')
    return {
      ...base,
      status_code: '4',
      paid_cents: 0,
      patient_responsibility_cents: 0,
      adjustments: [{ group: 'CO', carc: '197', amount_cents: charge }],
    };
  if (claim.payerId === 'SUNP1') {
    const allowed = Math.round((charge * 85) / 100);
    const copay = Math.min(3000, allowed);
    return {
      ...base,
      status_code: '1',
      paid_cents: allowed - copay,
      patient_responsibility_cents: copay,
      adjustments: [
        { group: 'CO', carc: '45', amount_cents: charge - allowed },
        { group: 'PR', carc: '3', amount_cents: copay },
      ],
    };
  }
  const paid = Math.round((charge * 80) / 100);
  return {
    ...base,
    status_code: '1',
    paid_cents: paid,
    patient_responsibility_cents: 0,
    adjustments: [{ group: 'CO', carc: '45', amount_cents: charge - paid }],
  };
}

/** A claim's status; an accepted claim is adjudicated on its first read and answers with its 835. */
export function claimStatus(db: Db, id: number): { status: string; reason: string | null; remittance: string | null } {
  const row = db.prepare('SELECT * FROM standin_clearinghouse_claims WHERE id = ?').get(id) as Row | undefined;
  if (!row) throw notFound('The clearinghouse has no such claim.');
  if (row.status === 'accepted' && !row.remittance) {
    const claim = read837(row.x12);
    const payment = adjudicate(claim);
    interchange += 1;
    const remittance = build835(
      {
        trace_number: `EFT${row.id}`,
        payer_name: payerName(claim.payerId) ?? claim.payerId,
        total_paid_cents: payment.paid_cents,
        claims: [payment],
      },
      { interchangeControl: interchange, at: new Date(), sender: claim.payerId, receiver: 'NUVO' },
    );
    db.prepare(`UPDATE standin_clearinghouse_claims SET status = 'adjudicated', remittance = ? WHERE id = ?`).run(
      remittance,
      id,
    );
    return { status: 'adjudicated', reason: null, remittance };
  }
  return { status: row.status, reason: row.reason, remittance: row.remittance };
}

/** Coverage as the payer answers it: a member id ending in X has lapsed; others are active. */
export function checkEligibility(payerId: string, memberId: string): Fields {
  const payer = payerName(payerId);
  if (!payer) return { status: 'error', errors: ['Payer ID not recognized by the clearinghouse.'] };
  if (!memberId) return { status: 'error', errors: ['A member ID is needed to check coverage.'] };
  if (/X$/i.test(memberId)) return { status: 'inactive', plan_name: `${payer} PPO`, errors: ['Coverage terminated.'] };
  const secondary = payerId === 'SUNP1';
  return {
    status: 'active',
    plan_name: `${payer} ${payerId === 'BVH01' ? 'PPO' : 'HMO'}`,
    copay_cents: payerId === 'SUNP1' ? 3000 : 2500,
    coinsurance_percent: payerId === 'BVH01' ? 20 : 0,
    deductible_cents: 150000,
    deductible_remaining_cents: payerId === 'BVH01' ? 42000 : 0,
    errors: [],
    cob: {
      instance_exists: secondary,
      primacy_determined: secondary,
      current_payer_role: secondary ? 'secondary' : 'primary',
      primary_payer: secondary
        ? { payer_name: 'Blue Valley Health', payer_id: 'BVH01' }
        : { payer_name: payer, payer_id: payerId },
      secondary_payer: secondary ? { payer_name: payer, payer_id: payerId } : null,
      classification: null,
      warnings: secondary ? ['Bill Blue Valley Health first.'] : [],
    },
  };
}

const ENROLLMENT_STEPS = ['SUBMITTED', 'PROVIDER_ACTION_REQUIRED', 'LIVE'];

/** The next state of an enrollment the clearinghouse is working, and the task that comes with it. */
export function nextEnrollmentState(status: string): {
  status: string;
  tasks: { title: string; description: string }[];
} {
  const at = ENROLLMENT_STEPS.indexOf(status);
  const next = at < 0 ? status : (ENROLLMENT_STEPS[Math.min(at + 1, ENROLLMENT_STEPS.length - 1)] ?? status);
  return {
    status: next,
    tasks:
      next === 'PROVIDER_ACTION_REQUIRED'
        ? [
            {
              title: 'Sign the payer’s ERA authorization',
              description: 'The payer emailed an authorization form to the practice address.',
            },
          ]
        : [],
  };
}
