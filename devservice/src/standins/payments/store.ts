import { randomBytes } from 'node:crypto';
import type { Db } from '../../db.js';
import { badRequest, type Fields, notFound } from '../../http.js';

/** The platform's records of one clinician's connected account. */
interface AccountRow {
  therapist_id: number;
  account_id: string;
  state: 'onboarding' | 'verifying' | 'ready';
  requirements_json: string;
}

export const ONBOARDING_REQUIREMENTS = [
  'external_account',
  'tos_acceptance.date',
  'individual.dob.day',
  'individual.verification.document',
];

const token = (prefix: string) => `${prefix}_${randomBytes(18).toString('base64url')}`;

function accountOf(db: Db, therapistId: number): AccountRow | undefined {
  return db.prepare('SELECT * FROM standin_payment_accounts WHERE therapist_id = ?').get(therapistId) as
    AccountRow | undefined;
}

function requirementsOf(row: AccountRow): string[] {
  try {
    const value: unknown = JSON.parse(row.requirements_json);
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
  } catch {
    return [];
  }
}

export interface ConnectStatus {
  status: 'not_connected' | 'onboarding' | 'verifying' | 'ready';
  account_id: string | null;
  details_submitted: boolean;
  charges_enabled: boolean;
  payouts_enabled: boolean;
  requirements: { currently_due: string[]; pending_verification: string[] };
}

export function connectStatus(db: Db, therapistId: number): ConnectStatus {
  const row = accountOf(db, therapistId);
  if (!row)
    return {
      status: 'not_connected',
      account_id: null,
      details_submitted: false,
      charges_enabled: false,
      payouts_enabled: false,
      requirements: { currently_due: [], pending_verification: [] },
    };
  const due = requirementsOf(row);
  return {
    status: row.state,
    account_id: row.account_id,
    details_submitted: row.state !== 'onboarding',
    charges_enabled: row.state === 'ready',
    payouts_enabled: row.state === 'ready',
    requirements: {
      currently_due: row.state === 'onboarding' ? due : [],
      pending_verification: row.state === 'verifying' ? ['individual.verification.document'] : [],
    },
  };
}

/** The account for the onboarding page (made on first start), and its page's path. */
export function startOnboarding(db: Db, therapistId: number): string {
  let row = accountOf(db, therapistId);
  if (!row) {
    db.prepare(
      'INSERT INTO standin_payment_accounts (therapist_id, account_id, state, requirements_json) VALUES (?, ?, ?, ?)',
    ).run(therapistId, token('acct'), 'onboarding', JSON.stringify(ONBOARDING_REQUIREMENTS));
    row = accountOf(db, therapistId)!;
  }
  return `/api/public/payments-onboarding/${row.account_id}`;
}

export function submitOnboarding(db: Db, accountId: string): void {
  const changed = db
    .prepare(
      `UPDATE standin_payment_accounts SET state = 'verifying', requirements_json = '[]' WHERE account_id = ? AND state = 'onboarding'`,
    )
    .run(accountId);
  if (
    changed.changes === 0 &&
    !db.prepare('SELECT 1 FROM standin_payment_accounts WHERE account_id = ?').get(accountId)
  )
    throw notFound('No such account.');
}

/** A status read: a review in progress finishes here (the platform's checks are instant in the stand-in). */
export function refreshAccount(db: Db, therapistId: number): ConnectStatus {
  db.prepare(`UPDATE standin_payment_accounts SET state = 'ready' WHERE therapist_id = ? AND state = 'verifying'`).run(
    therapistId,
  );
  return connectStatus(db, therapistId);
}

export function resetAccount(db: Db, therapistId: number): void {
  db.prepare('DELETE FROM standin_payment_accounts WHERE therapist_id = ?').run(therapistId);
}

/** Marks an account ready at once (demo data). */
export function readyAccount(db: Db, therapistId: number): void {
  startOnboarding(db, therapistId);
  db.prepare(
    `UPDATE standin_payment_accounts SET state = 'ready', requirements_json = '[]' WHERE therapist_id = ?`,
  ).run(therapistId);
}

// Checkout -----------------------------------------------------------------------------------

export interface CheckoutRow {
  id: string;
  therapist_id: number;
  amount_cents: number;
  description: string;
  reference: string;
  status: 'open' | 'paid' | 'failed' | 'refunded';
  paid_at: string | null;
  created_at: string;
}

export function createCheckout(
  db: Db,
  therapistId: number,
  payment: { amountCents: number; description: string; reference: string },
): { id: string; path: string } {
  const status = connectStatus(db, therapistId);
  if (!status.charges_enabled) throw badRequest('Finish connecting your payment account before taking card payments.');
  if (!Number.isInteger(payment.amountCents) || payment.amountCents < 50)
    throw badRequest('Card payments must be at least $0.50.');
  const id = token('cs');
  db.prepare(
    `INSERT INTO standin_payment_checkouts (id, therapist_id, amount_cents, description, reference, status, created_at)
     VALUES (?, ?, ?, ?, ?, 'open', ?)`,
  ).run(id, therapistId, payment.amountCents, payment.description, payment.reference, new Date().toISOString());
  return { id, path: `/api/public/checkout/${id}` };
}

export function checkoutOf(db: Db, id: string): CheckoutRow | undefined {
  return db.prepare('SELECT * FROM standin_payment_checkouts WHERE id = ?').get(id) as CheckoutRow | undefined;
}

/** Settles an open checkout once; false when it was already settled. */
export function settleCheckout(db: Db, id: string, outcome: 'paid' | 'failed', at = new Date()): boolean {
  const changed = db
    .prepare(
      `UPDATE standin_payment_checkouts SET status = ?, paid_at = ? WHERE id = ? AND status IN ('open', 'failed')`,
    )
    .run(outcome, outcome === 'paid' ? at.toISOString() : null, id);
  return changed.changes > 0;
}

export function refundPayment(db: Db, checkoutId: string): void {
  const changed = db
    .prepare(`UPDATE standin_payment_checkouts SET status = 'refunded' WHERE id = ? AND status = 'paid'`)
    .run(checkoutId);
  if (changed.changes === 0) throw badRequest('The platform has no paid charge to refund for this request.');
}

// Balance and payouts ------------------------------------------------------------------------

const PENDING_MS = 2 * 24 * 60 * 60 * 1000;

/** What the platform holds and sends, from the account's paid checkouts and its payouts. */
export function payoutSummary(db: Db, therapistId: number, now = new Date()): Fields {
  const status = connectStatus(db, therapistId);
  const paid = db
    .prepare(`SELECT amount_cents, paid_at FROM standin_payment_checkouts WHERE therapist_id = ? AND status = 'paid'`)
    .all(therapistId) as { amount_cents: number; paid_at: string }[];
  const payouts = db
    .prepare(
      'SELECT amount_cents, arrival_date FROM standin_payment_payouts WHERE therapist_id = ? ORDER BY arrival_date DESC',
    )
    .all(therapistId) as { amount_cents: number; arrival_date: string }[];
  const pending = paid
    .filter((p) => now.getTime() - Date.parse(p.paid_at) < PENDING_MS)
    .reduce((a, p) => a + p.amount_cents, 0);
  const settled = paid.reduce((a, p) => a + p.amount_cents, 0) - pending;
  const paidOut = payouts.reduce((a, p) => a + p.amount_cents, 0);
  const available = Math.max(0, settled - paidOut);
  const explanation = !status.account_id
    ? 'No payment account is connected yet.'
    : !status.payouts_enabled
      ? 'Payouts start once the platform finishes verifying your account.'
      : available > 0
        ? 'Your available balance is paid out to your bank account on the next business day.'
        : pending > 0
          ? 'New card payments are held for two days before they can be paid out.'
          : 'There is nothing to pay out yet.';
  return {
    balance: { available_cents: available, pending_cents: pending },
    next_payout: available > 0 && status.payouts_enabled ? { amount_cents: available, arrival_date: null } : null,
    last_payout: payouts[0] ?? null,
    payouts,
    explanation,
    requirements: status.requirements,
    live_error: null,
    connect: { account_id: status.account_id },
  };
}

export function recordPayout(db: Db, therapistId: number, amountCents: number, arrivalDate: string): void {
  db.prepare('INSERT INTO standin_payment_payouts (therapist_id, amount_cents, arrival_date) VALUES (?, ?, ?)').run(
    therapistId,
    amountCents,
    arrivalDate,
  );
}
