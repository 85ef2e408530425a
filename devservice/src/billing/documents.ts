import type { Db } from '../db.js';
import { badRequest, conflict, dateField, type Fields, idField, integerField, notFound, text } from '../http.js';
import { getPatient } from '../patients/store.js';
import { DateTime } from 'luxon';
import { addDays, clinicianToday, clinicianZone, dayOf } from '../shared/clinicianDay.js';
import { formatUsd, splitInstallments } from '../shared/money.js';
import { createInvoice, invoiceRow } from './invoices.js';
import { billingPdf } from './pdf.js';
import { billingSettings, nextNumber, optionalDollars, providerIdentity, type ProviderIdentity } from './profile.js';

const nameOf = (patient: Fields) => (typeof patient.display_name === 'string' && patient.display_name) || 'Client';
const codesOf = (patient: Fields) =>
  typeof patient.icd10_codes === 'string'
    ? patient.icd10_codes
        .split(/[,;\s]+/)
        .map((c) => c.trim().toUpperCase())
        .filter((c) => /^[A-Z]\d{2}(\.[0-9A-Z]{1,4})?$/.test(c))
    : [];

function providerLines(identity: ProviderIdentity): string[] {
  return [
    identity.practice_name,
    identity.practice_address,
    identity.provider_phone && `Phone ${identity.provider_phone}`,
    `License ${identity.license_number}${identity.license_expiration ? ` (expires ${identity.license_expiration})` : ''}`,
    `NPI ${identity.npi}  |  Tax ID ${identity.tax_id}`,
  ].filter(Boolean);
}

// Superbills ---------------------------------------------------------------------------------

interface SuperbillRow {
  id: number;
  superbill_number: string;
  patient_id: number;
  start_date: string;
  end_date: string;
  invoice_ids: string;
  invoice_count: number;
  total_paid_cents: number;
  diagnosis_codes: string;
  created_at: string;
}

export function listSuperbills(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare('SELECT * FROM superbills WHERE therapist_id = ? ORDER BY id DESC')
    .all(therapistId) as SuperbillRow[];
  return rows.map(({ invoice_ids: _ids, ...row }) => {
    let client = 'Client';
    try {
      client = nameOf(getPatient(db, therapistId, row.patient_id));
    } catch {
      // A chart since deleted keeps its superbill, under a neutral name.
    }
    return { ...row, client_name: client, diagnosis_codes: row.diagnosis_codes ? row.diagnosis_codes.split(',') : [] };
  });
}

/** A superbill covers only the client's paid requests whose service date falls in the range. */
export function createSuperbill(db: Db, therapistId: number, body: Fields): Fields {
  const identity = providerIdentity(db, therapistId);
  if (!identity.complete)
    throw conflict('identity_incomplete', 'Complete your provider billing identity to generate superbills.', {
      missing_fields: identity.missing_fields,
    });
  const patientId = idField(body, 'patient_id');
  const patient = getPatient(db, therapistId, patientId);
  const today = clinicianToday(db, therapistId);
  const start = dateField(body, 'start_date') ?? `${today.substring(0, 4)}-01-01`;
  const end = dateField(body, 'end_date') ?? today;
  if (end < start) throw badRequest('The range ends before it starts.');
  const invoices = db
    .prepare(
      `SELECT id, amount_cents FROM invoices WHERE therapist_id = ? AND patient_id = ? AND status = 'paid'
         AND service_date BETWEEN ? AND ? ORDER BY service_date, id`,
    )
    .all(therapistId, patientId, start, end) as { id: number; amount_cents: number }[];
  if (invoices.length === 0) throw badRequest('This client has no paid sessions in that range.');
  const number = nextNumber(db, therapistId, 'superbill');
  const total = invoices.reduce((a, i) => a + i.amount_cents, 0);
  const result = db
    .prepare(
      `INSERT INTO superbills (therapist_id, superbill_number, patient_id, start_date, end_date, invoice_ids,
         invoice_count, total_paid_cents, diagnosis_codes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      number,
      patientId,
      start,
      end,
      invoices.map((i) => i.id).join(','),
      invoices.length,
      total,
      codesOf(patient).join(','),
      new Date().toISOString(),
    );
  return { id: Number(result.lastInsertRowid), superbill_number: number, invoice_count: invoices.length };
}

export async function superbillPdf(
  db: Db,
  therapistId: number,
  id: number,
): Promise<{ name: string; bytes: Uint8Array }> {
  const row = db.prepare('SELECT * FROM superbills WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    SuperbillRow | undefined;
  if (!row) throw notFound('Superbill not found.');
  const patient = getPatient(db, therapistId, row.patient_id);
  const identity = providerIdentity(db, therapistId);
  const codes = row.diagnosis_codes ? row.diagnosis_codes.split(',') : [];
  const invoices = row.invoice_ids
    .split(',')
    .map(Number)
    .filter((n) => n > 0)
    .map((invoiceId) => {
      try {
        return invoiceRow(db, therapistId, invoiceId);
      } catch {
        return null;
      }
    })
    .filter((i) => i !== null);
  const bytes = await billingPdf({
    title: 'Superbill',
    number: row.superbill_number,
    provider: providerLines(identity),
    facts: [
      ['Client', nameOf(patient)],
      ['Date of birth', typeof patient.date_of_birth === 'string' ? patient.date_of_birth : 'Not on file'],
      ['Period', `${row.start_date} to ${row.end_date}`],
      ['Diagnosis (ICD-10)', codes.length ? codes.join(', ') : 'Not on file'],
      ['Issued', dayOf(row.created_at, clinicianZone(db, therapistId))],
    ],
    columns: [
      { title: 'Date', share: 1.2 },
      { title: 'CPT', share: 0.8 },
      { title: 'Mod', share: 0.5 },
      { title: 'POS', share: 0.5 },
      { title: 'Units', share: 0.6, align: 'right' },
      { title: 'Dx pointer', share: 0.9 },
      { title: 'Description', share: 2.4 },
      { title: 'Fee', share: 1, align: 'right' },
      { title: 'Paid', share: 1, align: 'right' },
    ],
    rows: invoices.map((invoice) => [
      invoice.service_date,
      invoice.cpt_code ?? '',
      invoice.modifier ?? '',
      invoice.pos_code ?? '',
      String(invoice.units),
      codes.length
        ? codes
            .map((_, i) => String.fromCharCode(65 + i))
            .slice(0, 4)
            .join('')
        : '',
      invoice.generic_description,
      formatUsd(invoice.subtotal_cents),
      formatUsd(invoice.amount_cents),
    ]),
    totals: [
      ['Sessions', String(row.invoice_count)],
      ['Total paid', formatUsd(row.total_paid_cents)],
    ],
    notes: [
      'The client paid the provider in full for the services above and may submit this statement to their insurer for out-of-network reimbursement.',
      'Provider signature: ______________________________   Date: ______________',
    ],
  });
  return { name: `${row.superbill_number}.pdf`, bytes };
}

// Good Faith Estimates -----------------------------------------------------------------------

interface EstimateRow {
  id: number;
  gfe_number: string;
  patient_id: number;
  issue_date: string;
  valid_until: string;
  service_description: string;
  expected_frequency: string;
  cpt_code: string | null;
  estimated_sessions: number;
  rate_cents: number;
  total_estimate_cents: number;
}

export function listEstimates(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare('SELECT * FROM good_faith_estimates WHERE therapist_id = ? ORDER BY id DESC')
    .all(therapistId) as EstimateRow[];
  return rows.map((row) => {
    let client = 'Client';
    try {
      client = nameOf(getPatient(db, therapistId, row.patient_id));
    } catch {
      // as for superbills
    }
    return { ...row, client_name: client };
  });
}

export function createEstimate(db: Db, therapistId: number, body: Fields): Fields {
  const patientId = idField(body, 'patient_id');
  getPatient(db, therapistId, patientId);
  const settings = billingSettings(db, therapistId);
  const rate = optionalDollars(body, 'rate_dollars') ?? settings.default_rate_cents;
  if (rate === null || rate <= 0) throw badRequest('Enter the session rate for the estimate.');
  const sessions = integerField(body, 'estimated_sessions', 1, 200) ?? 12;
  const today = clinicianToday(db, therapistId);
  const number = nextNumber(db, therapistId, 'estimate');
  const result = db
    .prepare(
      `INSERT INTO good_faith_estimates (therapist_id, gfe_number, patient_id, issue_date, valid_until,
         service_description, expected_frequency, cpt_code, estimated_sessions, rate_cents, total_estimate_cents, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      number,
      patientId,
      today,
      addDays(today, 365),
      text(body, 'service_description', { max: 200 }) || 'Psychotherapy services',
      text(body, 'expected_frequency', { max: 200 }) || 'Weekly psychotherapy sessions, adjusted by clinical need',
      settings.default_cpt_code || null,
      sessions,
      rate,
      rate * sessions,
      new Date().toISOString(),
    );
  return { id: Number(result.lastInsertRowid), gfe_number: number };
}

export async function estimatePdf(
  db: Db,
  therapistId: number,
  id: number,
): Promise<{ name: string; bytes: Uint8Array }> {
  const row = db
    .prepare('SELECT * FROM good_faith_estimates WHERE id = ? AND therapist_id = ?')
    .get(id, therapistId) as EstimateRow | undefined;
  if (!row) throw notFound('Good Faith Estimate not found.');
  const patient = getPatient(db, therapistId, row.patient_id);
  const identity = providerIdentity(db, therapistId);
  const codes = codesOf(patient);
  const bytes = await billingPdf({
    title: 'Good Faith Estimate',
    number: row.gfe_number,
    provider: providerLines(identity),
    facts: [
      ['Client', nameOf(patient)],
      ['Issued', row.issue_date],
      ['Valid until', row.valid_until],
      ['Diagnosis (ICD-10)', codes.length ? codes.join(', ') : 'Not on file'],
      ['Frequency', row.expected_frequency],
    ],
    columns: [
      { title: 'Service', share: 3 },
      { title: 'CPT', share: 0.8 },
      { title: 'Sessions', share: 0.9, align: 'right' },
      { title: 'Rate', share: 1, align: 'right' },
      { title: 'Estimate', share: 1.1, align: 'right' },
    ],
    rows: [
      [
        row.service_description,
        row.cpt_code ?? '',
        String(row.estimated_sessions),
        formatUsd(row.rate_cents),
        formatUsd(row.total_estimate_cents),
      ],
    ],
    totals: [['Estimated total', formatUsd(row.total_estimate_cents)]],
    notes: [
      'You have the right to receive a Good Faith Estimate of the expected charges for care when you are not using insurance. This is an estimate, not a contract; the actual number of sessions depends on clinical need.',
      'If you are billed at least $400 more than this estimate, you may dispute the bill. Keep a copy of this estimate.',
    ],
  });
  return { name: `${row.gfe_number}.pdf`, bytes };
}

// Payment plans ------------------------------------------------------------------------------

const CADENCE_DAYS: Record<string, number> = { weekly: 7, biweekly: 14 };

function dueDates(first: string, count: number, cadence: string): string[] {
  const start = DateTime.fromISO(first, { zone: 'utc' });
  // Monthly keeps the day of the month, held to a short month's last day (31 January → 28 February).
  return Array.from(
    { length: count },
    (_, i) =>
      (cadence === 'monthly'
        ? start.plus({ months: i })
        : start.plus({ days: i * (CADENCE_DAYS[cadence] ?? 7) })
      ).toISODate() ?? first,
  );
}

export function listPlans(db: Db, therapistId: number): Fields[] {
  const plans = db
    .prepare('SELECT * FROM payment_plans WHERE therapist_id = ? ORDER BY id DESC')
    .all(therapistId) as Fields[];
  return plans.map((plan) => {
    const parts = db
      .prepare('SELECT status, amount_cents, due_date FROM invoices WHERE plan_id = ? ORDER BY due_date, id')
      .all(plan.id) as { status: string; amount_cents: number; due_date: string }[];
    const paid = parts.filter((p) => p.status === 'paid');
    let client = 'Client';
    try {
      client = nameOf(getPatient(db, therapistId, plan.patient_id as number));
    } catch {
      // as above
    }
    return {
      ...plan,
      client_name: client,
      paid_count: paid.length,
      paid_cents: paid.reduce((a, p) => a + p.amount_cents, 0),
      installments: parts,
    };
  });
}

/** A plan is its installments: one request each, their amounts adding up to the total exactly. */
export function createPlan(db: Db, therapistId: number, body: Fields): Fields[] {
  const patientId = idField(body, 'patient_id');
  getPatient(db, therapistId, patientId);
  const total = optionalDollars(body, 'total_dollars');
  if (total === null || total <= 0) throw badRequest('Enter the balance to split.');
  const count = integerField(body, 'installment_count', 2, 36) ?? 3;
  const cadence = text(body, 'cadence', { max: 10 }) || 'monthly';
  if (!['weekly', 'biweekly', 'monthly'].includes(cadence))
    throw badRequest('Choose weekly, every 2 weeks or monthly.');
  if (total < count) throw badRequest('Each payment must be at least one cent.');
  const first = dateField(body, 'first_due_date') ?? clinicianToday(db, therapistId);
  const description = text(body, 'description', { max: 200 }) || null;
  const amounts = splitInstallments(total, count);
  const dates = dueDates(first, count, cadence);
  db.transaction(() => {
    const planId = Number(
      db
        .prepare(
          `INSERT INTO payment_plans (therapist_id, patient_id, total_cents, installment_count, cadence, description, created_at)
           VALUES (?, ?, ?, ?, ?, ?, ?)`,
        )
        .run(therapistId, patientId, total, count, cadence, description, new Date().toISOString()).lastInsertRowid,
    );
    amounts.forEach((cents, i) => {
      createInvoice(
        db,
        therapistId,
        {
          patient_id: patientId,
          amount_dollars: `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, '0')}`,
          service_date: dates[i],
          due_date: dates[i],
          generic_description: `Payment plan installment ${i + 1} of ${count}`,
        },
        { kind: 'plan', planId, status: 'open' },
      );
    });
  })();
  return listPlans(db, therapistId);
}

export function cancelPlan(db: Db, therapistId: number, id: number): Fields[] {
  const changed = db
    .prepare(`UPDATE payment_plans SET status = 'cancelled' WHERE id = ? AND therapist_id = ? AND status = 'active'`)
    .run(id, therapistId);
  if (changed.changes === 0) throw conflict('plan_state', 'This plan is not active.');
  db.prepare(
    `UPDATE invoices SET status = 'void', updated_at = ? WHERE plan_id = ? AND status IN ('draft', 'open', 'failed')`,
  ).run(new Date().toISOString(), id);
  return listPlans(db, therapistId);
}

// Missed-appointment fees --------------------------------------------------------------------

export function createFeeInvoice(db: Db, therapistId: number, body: Fields, kind: 'no_show' | 'late_cancel') {
  const fee = billingSettings(db, therapistId).no_show_fee_cents;
  if (!fee) throw badRequest('Set a no-show fee in your billing policy first.');
  return createInvoice(
    db,
    therapistId,
    {
      patient_id: idField(body, 'patient_id'),
      amount_dollars: `${Math.floor(fee / 100)}.${String(fee % 100).padStart(2, '0')}`,
      generic_description: kind === 'no_show' ? 'Missed appointment fee' : 'Late cancellation fee',
      internal_note: body.appointment_id ? `Appointment ${String(body.appointment_id)}` : undefined,
    },
    { kind },
  );
}

// Dispute packet -----------------------------------------------------------------------------

/** What a card dispute needs: the request, its service, how and when it was paid. No clinical detail. */
export async function evidencePdf(
  db: Db,
  therapistId: number,
  id: number,
): Promise<{ name: string; bytes: Uint8Array }> {
  const invoice = invoiceRow(db, therapistId, id);
  const identity = providerIdentity(db, therapistId);
  let client = 'Unlinked client';
  if (invoice.patient_id !== null) {
    try {
      client = nameOf(getPatient(db, therapistId, invoice.patient_id));
    } catch {
      // as above
    }
  }
  const zone = clinicianZone(db, therapistId);
  const bytes = await billingPdf({
    title: 'Payment evidence',
    number: invoice.invoice_number,
    provider: providerLines(identity),
    facts: [
      ['Client', client],
      ['Service date', invoice.service_date],
      ['Status', invoice.status],
      ['Paid', invoice.paid_at ? dayOf(invoice.paid_at, zone) : 'Not paid'],
      ['Method', invoice.payment_method ?? 'None recorded'],
    ],
    columns: [
      { title: 'Description', share: 3 },
      { title: 'CPT', share: 1 },
      { title: 'Amount', share: 1, align: 'right' },
    ],
    rows: [[invoice.generic_description, invoice.cpt_code ?? '', formatUsd(invoice.amount_cents)]],
    totals: [
      ['Card fee', formatUsd(invoice.surcharge_cents)],
      ['Charged', formatUsd(invoice.amount_cents + invoice.surcharge_cents)],
    ],
    notes: ['The client agreed to the practice fee policy and received the service on the date above.'],
  });
  return { name: `dispute-evidence-${invoice.invoice_number}.pdf`, bytes };
}
