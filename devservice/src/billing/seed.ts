import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';
import { readyAccount, recordPayout, settleCheckout } from '../standins/payments/index.js';
import { createEstimate, createPlan } from './documents.js';
import { applyAction, createInvoice } from './invoices.js';
import { addService, saveIdentity, saveSettings } from './profile.js';

const dollars = (cents: number) => `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, '0')}`;

/**
 * The licensed demo clinician's books: a connected account, a rate card, a few months of paid
 * sessions (card and off-platform), one request past due, one declined card, one awaiting
 * review from a signed note, a refund, a void, a payment plan part paid and an estimate.
 */
export function seedBilling(db: Db, therapistId: number): void {
  const today = clinicianToday(db, therapistId);
  saveSettings(db, therapistId, {
    default_rate_dollars: '175',
    no_show_fee_dollars: '75',
    cancellation_notice_hours: 24,
    default_cpt_code: '90837',
  });
  saveIdentity(db, therapistId, {
    practice_name: 'Lena Ortiz, LMFT',
    license_number: 'LMFT 100001',
    license_expiration: addDays(today, 400),
    npi: '1245319599',
    tax_id: '84-2917365',
    provider_phone: '(510) 555-0143',
    practice_address: '2150 Allston Way, Suite 320, Berkeley, CA 94704',
  });
  for (const [name, rate, cpt] of [
    ['Individual therapy, 53+ min', '175', '90837'],
    ['Individual therapy, 38-52 min', '150', '90834'],
    ['Intake assessment', '200', '90791'],
    ['Couples / family session', '190', '90847'],
  ] as const)
    addService(db, therapistId, { name, rate_dollars: rate, cpt_code: cpt });
  readyAccount(db, therapistId);

  const patients = db
    .prepare(`SELECT id FROM patients WHERE therapist_id = ? AND status = 'active' ORDER BY id LIMIT 7`)
    .pluck()
    .all(therapistId) as number[];
  if (patients.length < 4) return;
  const [a, b, c, d, e = a, f = b] = patients as [number, number, number, number, number?, number?];

  const paid = (patient: number, daysAgo: number, cpt: string, amount: number, method: 'card' | 'zelle' | 'check') => {
    const row = createInvoice(db, therapistId, {
      patient_id: patient,
      amount_dollars: dollars(amount),
      cpt_code: cpt,
      service_date: addDays(today, -daysAgo),
      due_date: addDays(today, -daysAgo + 14),
    });
    applyAction(db, therapistId, row.id, 'approve');
    // Paid the evening after the session, as most clients pay.
    const paidAt = `${addDays(today, -daysAgo + 1)}T02:30:00.000Z`;
    if (method === 'card') {
      const checkout = `cs_demo_${row.id}`;
      db.prepare(
        `INSERT INTO standin_payment_checkouts (id, therapist_id, amount_cents, description, reference, status, created_at)
         VALUES (?, ?, ?, ?, ?, 'open', ?)`,
      ).run(
        checkout,
        therapistId,
        amount,
        `Professional services (${row.invoice_number})`,
        `invoice:${row.id}`,
        new Date().toISOString(),
      );
      settleCheckout(db, checkout, 'paid', new Date(paidAt));
      applyAction(db, therapistId, row.id, 'checkout', { checkout_id: checkout });
      applyAction(db, therapistId, row.id, 'paid_online', {
        payment_method: 'card',
        paid_at: paidAt,
      });
    } else {
      applyAction(db, therapistId, row.id, 'mark_paid', { payment_method: method, paid_at: paidAt });
    }
    return row;
  };
  for (const days of [84, 77, 70, 63, 56, 49, 42, 35, 28, 21, 14, 7]) paid(a, days, '90837', 17500, 'card');
  for (const days of [77, 63, 49, 35, 21, 7]) paid(b, days, '90834', 15000, days % 2 ? 'zelle' : 'check');
  for (const days of [58, 44, 30, 16]) paid(f, days, '90837', 17500, 'card');
  paid(c, 40, '90791', 20000, 'card');
  recordPayout(db, therapistId, 17500 * 6, addDays(today, -40));
  recordPayout(db, therapistId, 17500 * 7, addDays(today, -12));

  // Past due: sent five weeks ago, due three weeks ago, unpaid.
  const late = createInvoice(db, therapistId, {
    patient_id: d,
    amount_dollars: '150',
    cpt_code: '90834',
    service_date: addDays(today, -35),
    due_date: addDays(today, -21),
  });
  applyAction(db, therapistId, late.id, 'approve');
  // A declined card, still outstanding.
  const declined = createInvoice(db, therapistId, {
    patient_id: c,
    amount_dollars: '175',
    cpt_code: '90837',
    service_date: addDays(today, -6),
    client_covers_fee: true,
  });
  applyAction(db, therapistId, declined.id, 'approve');
  applyAction(db, therapistId, declined.id, 'payment_failed');
  // Sliding scale, open and not yet due.
  const sliding = createInvoice(db, therapistId, {
    patient_id: e,
    amount_dollars: '175',
    discount_dollars: '55',
    discount_reason: 'Sliding scale',
    cpt_code: '90837',
    service_date: addDays(today, -3),
  });
  applyAction(db, therapistId, sliding.id, 'approve');
  // Awaiting review, from the latest signed note of a client.
  const session = db
    .prepare(
      `SELECT s.id, s.patient_id FROM patient_sessions s JOIN patients p ON p.id = s.patient_id
        WHERE p.therapist_id = ? AND s.signed_at IS NOT NULL ORDER BY s.session_date DESC LIMIT 1`,
    )
    .get(therapistId) as { id: number; patient_id: number } | undefined;
  if (session) createInvoice(db, therapistId, { patient_id: session.patient_id, session_id: session.id });
  // A duplicate charge voided, and a refunded session.
  const duplicate = createInvoice(db, therapistId, {
    patient_id: a,
    amount_dollars: '175',
    cpt_code: '90837',
    service_date: addDays(today, -14),
  });
  applyAction(db, therapistId, duplicate.id, 'void');
  const refunded = paid(f, 90, '90834', 15000, 'check');
  applyAction(db, therapistId, refunded.id, 'refund');

  createPlan(db, therapistId, {
    patient_id: d,
    total_dollars: '600',
    installment_count: 4,
    cadence: 'monthly',
    first_due_date: addDays(today, -30),
    description: 'Balance from spring sessions',
  });
  const firstInstallment = db
    .prepare(`SELECT id FROM invoices WHERE therapist_id = ? AND kind = 'plan' ORDER BY due_date LIMIT 1`)
    .pluck()
    .get(therapistId) as number;
  applyAction(db, therapistId, firstInstallment, 'mark_paid', {
    payment_method: 'venmo',
    paid_at: `${addDays(today, -29)}T19:00:00.000Z`,
  });
  createEstimate(db, therapistId, { patient_id: e, estimated_sessions: 16, rate_dollars: '175' });
}

export const billingSeeder: Seeder = {
  name: 'billing',
  run(db: Db) {
    const id = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck().get(`licensed@${DEMO_DOMAIN}`) as
      number | undefined;
    if (id) seedBilling(db, id);
  },
};
