import { parseDollars } from '../money.js';
import {
  clean,
  dollars,
  envelope,
  openEnvelope,
  readSegments,
  type Segment,
  writeSegments,
  X12Error,
} from './segments.js';

export interface Adjustment {
  group: string;
  carc: string;
  amount_cents: number;
}

export interface ClaimPayment {
  patient_control_number: string;
  /** CLP02: 1, 2, 3 processed; 4 denied; 22 reversal. */
  status_code: string;
  charge_cents: number;
  paid_cents: number;
  patient_responsibility_cents: number;
  payer_claim_number: string;
  adjustments: Adjustment[];
}

export interface Remittance {
  trace_number: string;
  payer_name: string;
  total_paid_cents: number;
  claims: ClaimPayment[];
}

function cents(text: string | undefined, what: string): number {
  const negative = (text ?? '').startsWith('-');
  const value = parseDollars(negative ? (text ?? '').slice(1) : (text ?? ''));
  if (value === null) throw new X12Error(`${what} is not an amount.`);
  return negative ? -value : value;
}

/** The claim payments of an 835, amounts in cents; the envelope's counts and controls are checked first. */
export function read835(text: string): Remittance {
  const body = openEnvelope(readSegments(text), '835');
  const remittance: Remittance = { trace_number: '', payer_name: '', total_paid_cents: 0, claims: [] };
  let current: ClaimPayment | null = null;
  let inService = false;
  for (const segment of body) {
    switch (segment[0]) {
      case 'BPR':
        remittance.total_paid_cents = cents(segment[2], 'BPR02');
        break;
      case 'TRN':
        remittance.trace_number = segment[2] ?? '';
        break;
      case 'N1':
        if (segment[1] === 'PR') remittance.payer_name = segment[2] ?? '';
        break;
      case 'CLP':
        current = {
          patient_control_number: segment[1] ?? '',
          status_code: segment[2] ?? '',
          charge_cents: cents(segment[3], 'CLP03'),
          paid_cents: cents(segment[4], 'CLP04'),
          patient_responsibility_cents: segment[5] ? cents(segment[5], 'CLP05') : 0,
          payer_claim_number: segment[7] ?? '',
          adjustments: [],
        };
        inService = false;
        remittance.claims.push(current);
        break;
      case 'SVC':
        inService = true;
        break;
      case 'CAS':
        // Claim-level adjustments only; service-level ones repeat them line by line.
        if (current && !inService) {
          for (let i = 2; i + 1 < segment.length; i += 3) {
            if (!segment[i]) continue;
            current.adjustments.push({
              group: segment[1] ?? '',
              carc: segment[i] ?? '',
              amount_cents: cents(segment[i + 1], 'CAS amount'),
            });
          }
        }
        break;
      default:
        break;
    }
  }
  return remittance;
}

/** An 835 for one or more claims (the clearinghouse stand-in's answer, and test fixtures). */
export function build835(
  remittance: Remittance,
  envelopeInfo: { interchangeControl: number; at: Date; sender: string; receiver: string },
): string {
  const body: Segment[] = [
    ['BPR', 'I', dollars(remittance.total_paid_cents), 'C', 'ACH', 'CCP'],
    ['TRN', '1', clean(remittance.trace_number), '1999999999'],
    ['N1', 'PR', clean(remittance.payer_name)],
    ['N1', 'PE', clean(envelopeInfo.receiver)],
  ];
  for (const claim of remittance.claims) {
    body.push([
      'CLP',
      clean(claim.patient_control_number),
      claim.status_code,
      dollars(claim.charge_cents),
      dollars(claim.paid_cents),
      claim.patient_responsibility_cents ? dollars(claim.patient_responsibility_cents) : '',
      '12',
      clean(claim.payer_claim_number),
    ]);
    for (const group of [...new Set(claim.adjustments.map((a) => a.group))]) {
      const parts = claim.adjustments
        .filter((a) => a.group === group)
        .flatMap((a) => [a.carc, dollars(a.amount_cents), '']);
      body.push(['CAS', group, ...parts]);
    }
  }
  return writeSegments(
    envelope(
      {
        sender: envelopeInfo.sender,
        receiver: envelopeInfo.receiver,
        interchangeControl: envelopeInfo.interchangeControl,
        groupControl: envelopeInfo.interchangeControl,
        setControl: '0001',
        functionalId: 'HP',
        transaction: '835',
        version: '005010X221A1',
        at: envelopeInfo.at,
        usage: 'T',
      },
      body,
    ),
  );
}
