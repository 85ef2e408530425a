import type { Db } from '../db.js';
import {
  ApiError,
  badRequest,
  conflict,
  dateField,
  type Fields,
  idField,
  integerField,
  notFound,
  text,
} from '../http.js';
import { getPatient } from '../patients/store.js';
import { getSession } from '../sessions/store.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';
import { applyDiscount, cardFeeGrossUp, sumLines } from '../shared/money.js';
import {
  isInvoicePastDue,
  isOutstanding,
  type InvoiceAction,
  type InvoiceStatus,
  nextStatus,
} from './invoiceStates.js';
import { billingSettings, nextNumber, optionalDollars, rateFor } from './profile.js';

export const DEFAULT_DESCRIPTION = 'Professional services';
export const PAYMENT_METHODS = ['card', 'ach', 'cash', 'check', 'zelle', 'venmo', 'bank_transfer', 'other'] as const;
export const OFF_PLATFORM_METHODS = ['cash', 'check', 'zelle', 'venmo', 'bank_transfer', 'other'];
/** Days a request stays open before it is due. */
export const DUE_AFTER_DAYS = 14;
const MAX_LINES = 50;
const CPT = /^[0-9A-Z]{5}$/;

export interface InvoiceRow {
  id: number;
  therapist_id: number;
  invoice_number: string;
  patient_id: number | null;
  session_id: number | null;
  kind: string;
  status: InvoiceStatus;
  subtotal_cents: number;
  discount_cents: number;
  discount_reason: string | null;
  amount_cents: number;
  ignored_amount_cents: number | null;
  client_covers_fee: number;
  surcharge_cents: number;
  service_date: string;
  due_date: string;
  cpt_code: string | null;
  units: number;
  modifier: string | null;
  pos_code: string | null;
  generic_description: string;
  internal_note: string | null;
  payment_method: string | null;
  payment_note: string | null;
  checkout_id: string | null;
  plan_id: number | null;
  claim_id: number | null;
  paid_at: string | null;
  created_at: string;
  updated_at: string;
}

interface LineInput {
  description: string;
  cpt_code: string | null;
  modifier: string | null;
  units: number;
  unit_cents: number;
}

function readLines(body: Fields): LineInput[] {
  const raw = body.line_items;
  if (raw === undefined || raw === null) return [];
  if (!Array.isArray(raw) || raw.length > MAX_LINES)
    throw badRequest(`"line_items" must be a list of at most ${MAX_LINES} lines.`);
  const lines: LineInput[] = [];
  raw.forEach((item: unknown, i) => {
    if (!item || typeof item !== 'object' || Array.isArray(item)) throw badRequest(`Line ${i + 1} is not a line item.`);
    const line = item as Fields;
    const unitCents = optionalDollars(line, 'unit_amount_dollars') ?? 0;
    // A line without a rate is a blank row of the form, not a free service.
    if (unitCents <= 0) return;
    const code = text(line, 'cpt_code', { max: 5 }).toUpperCase();
    if (code && !CPT.test(code)) throw badRequest(`Line ${i + 1}: the CPT code must be five characters.`);
    lines.push({
      description: text(line, 'description', { max: 200 }) || DEFAULT_DESCRIPTION,
      cpt_code: code || null,
      modifier: text(line, 'modifier', { max: 2 }).toUpperCase() || null,
      units: integerField(line, 'units', 1, 100) ?? 1,
      unit_cents: unitCents,
    });
  });
  return lines;
}

function patientName(
  db: Db,
  therapistId: number,
  patientId: number | null,
): { display_name: string; client_id: string | null } {
  if (patientId === null) return { display_name: 'Unlinked client', client_id: null };
  try {
    const patient = getPatient(db, therapistId, patientId);
    const name = typeof patient.display_name === 'string' && patient.display_name ? patient.display_name : 'Client';
    return { display_name: name, client_id: patient.client_id };
  } catch {
    return { display_name: 'Unlinked client', client_id: null };
  }
}

export function invoiceRow(db: Db, therapistId: number, id: number): InvoiceRow {
  const row = db.prepare('SELECT * FROM invoices WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    InvoiceRow | undefined;
  if (!row) throw notFound('Payment request not found.');
  return row;
}

/** A request as the page reads it; past due is decided here, on the clinician's day. */
export function invoiceRecord(db: Db, row: InvoiceRow, today: string): Fields {
  const lines = db
    .prepare(
      'SELECT description, cpt_code, modifier, units, unit_cents FROM invoice_lines WHERE invoice_id = ? ORDER BY id',
    )
    .all(row.id);
  const { internal_note, therapist_id: _owner, ...rest } = row;
  return {
    ...rest,
    ...patientName(db, row.therapist_id, row.patient_id),
    internal_note,
    client_covers_fee: row.client_covers_fee === 1,
    line_items: lines,
    past_due: isInvoicePastDue(row, today),
    total_charge_cents: row.amount_cents + row.surcharge_cents,
  };
}

export interface InvoiceList {
  invoices: Fields[];
  outstanding_cents: number;
  past_due_cents: number;
  past_due_count: number;
  today: string;
}

export function listInvoices(
  db: Db,
  therapistId: number,
  filter: { status?: string; patient_id?: number } = {},
): InvoiceList {
  const today = clinicianToday(db, therapistId);
  const rows = db
    .prepare('SELECT * FROM invoices WHERE therapist_id = ? ORDER BY service_date DESC, id DESC')
    .all(therapistId) as InvoiceRow[];
  let outstanding = 0;
  let pastDue = 0;
  let pastDueCount = 0;
  for (const row of rows) {
    if (isOutstanding(row.status)) outstanding += row.amount_cents;
    if (isInvoicePastDue(row, today)) {
      pastDue += row.amount_cents;
      pastDueCount += 1;
    }
  }
  const shown = rows.filter(
    (row) =>
      (!filter.status || row.status === filter.status) &&
      (filter.patient_id === undefined || row.patient_id === filter.patient_id),
  );
  return {
    invoices: shown.map((row) => invoiceRecord(db, row, today)),
    outstanding_cents: outstanding,
    past_due_cents: pastDue,
    past_due_count: pastDueCount,
    today,
  };
}

export interface CreateOptions {
  kind?: string;
  planId?: number;
  claimId?: number;
  status?: InvoiceStatus;
}

/**
 * A new payment request. With line items the total is their sum, and an amount typed beside them
 * is kept as "ignored_amount_cents" so the page can say it was not used (never dropped silently).
 * Created from a signed note ("session_id"), it takes the note's client, date and service code.
 */
export function createInvoice(db: Db, therapistId: number, body: Fields, options: CreateOptions = {}): InvoiceRow {
  const settings = billingSettings(db, therapistId);
  const today = clinicianToday(db, therapistId);
  const patientId =
    body.patient_id === null || body.patient_id === undefined || body.patient_id === ''
      ? null
      : idField(body, 'patient_id');
  let serviceDate = dateField(body, 'service_date');
  let cpt = text(body, 'cpt_code', { max: 5 }).toUpperCase();
  let sessionId: number | null = null;
  let telehealth = false;
  if (body.session_id !== undefined && body.session_id !== null) {
    sessionId = idField(body, 'session_id');
    if (patientId === null) throw badRequest('Choose the client whose session this bills.');
    const session = getSession(db, therapistId, patientId, sessionId);
    if (!session.signed_at) throw conflict('note_unsigned', 'Sign the note before billing its session.');
    const fields = session as Fields;
    serviceDate ??= typeof fields.session_date === 'string' ? fields.session_date : null;
    if (!cpt && typeof fields.cpt_code === 'string') cpt = fields.cpt_code.toUpperCase();
    telehealth = /tele|video|virtual/i.test(String(fields.session_modality ?? fields.modality ?? ''));
  }
  if (patientId !== null) getPatient(db, therapistId, patientId);
  if (!cpt) cpt = settings.default_cpt_code;
  if (cpt && !CPT.test(cpt)) throw badRequest('The CPT code must be five characters, like 90837.');

  const lines = readLines(body);
  const typed = optionalDollars(body, 'amount_dollars');
  const units = integerField(body, 'units', 1, 100) ?? 1;
  let subtotal: number;
  let ignored: number | null = null;
  if (lines.length > 0) {
    subtotal = sumLines(lines.map((l) => ({ units: l.units, unitCents: l.unit_cents })));
    if (typed !== null && typed !== subtotal) ignored = typed;
  } else if (typed !== null) {
    subtotal = typed;
  } else {
    const rate = sessionId !== null || body.use_rate === true ? rateFor(db, therapistId, cpt) : null;
    if (rate === null) throw badRequest('Enter an amount or add a line item.');
    subtotal = rate * units;
  }
  const discount = optionalDollars(body, 'discount_dollars') ?? 0;
  const amount = applyDiscount(subtotal, discount);
  if (amount <= 0 && options.kind !== 'patient_share') throw badRequest('The amount due must be more than $0.00.');
  const coversFee = body.client_covers_fee === true;
  const surcharge = coversFee ? cardFeeGrossUp(amount).surchargeCents : 0;
  const modifierText = text(body, 'modifier', { max: 2 }).toUpperCase();
  const posText = text(body, 'pos_code', { max: 2 });
  const date = serviceDate ?? today;
  const stamp = new Date().toISOString();
  const number = nextNumber(db, therapistId, 'invoice');
  const insert = db.prepare(
    `INSERT INTO invoices (therapist_id, invoice_number, patient_id, session_id, kind, status, subtotal_cents,
       discount_cents, discount_reason, amount_cents, ignored_amount_cents, client_covers_fee, surcharge_cents,
       service_date, due_date, cpt_code, units, modifier, pos_code, generic_description, internal_note, plan_id,
       claim_id, created_at, updated_at)
     VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const id = db.transaction(() => {
    const result = insert.run(
      therapistId,
      number,
      patientId,
      sessionId,
      options.kind ?? 'service',
      options.status ?? 'draft',
      subtotal,
      Math.min(discount, subtotal),
      text(body, 'discount_reason', { max: 200 }) || null,
      amount,
      ignored,
      coversFee ? 1 : 0,
      surcharge,
      date,
      dateField(body, 'due_date') ?? addDays(date < today ? today : date, DUE_AFTER_DAYS),
      cpt || null,
      units,
      modifierText || (telehealth ? '95' : null),
      posText || (telehealth ? '10' : '11'),
      text(body, 'generic_description', { max: 120 }) || DEFAULT_DESCRIPTION,
      text(body, 'internal_note', { max: 2000 }) || null,
      options.planId ?? null,
      options.claimId ?? null,
      stamp,
      stamp,
    );
    const invoiceId = Number(result.lastInsertRowid);
    const addLine = db.prepare(
      'INSERT INTO invoice_lines (invoice_id, description, cpt_code, modifier, units, unit_cents) VALUES (?, ?, ?, ?, ?, ?)',
    );
    for (const line of lines)
      addLine.run(invoiceId, line.description, line.cpt_code, line.modifier, line.units, line.unit_cents);
    return invoiceId;
  })();
  return invoiceRow(db, therapistId, id);
}

/**
 * Moves a request by one action, or refuses without changing anything. The update names the
 * status it read, so two racing clicks cannot both pass: the second finds the row moved on.
 */
export function applyAction(
  db: Db,
  therapistId: number,
  id: number,
  action: InvoiceAction,
  extra: Partial<Pick<InvoiceRow, 'payment_method' | 'payment_note' | 'checkout_id' | 'paid_at'>> = {},
): InvoiceRow {
  const row = invoiceRow(db, therapistId, id);
  const move = nextStatus(row.status, action);
  if ('refused' in move) throw conflict('invoice_state', move.refused, { status: row.status });
  const sets = ['status = @to', 'updated_at = @now'];
  for (const key of Object.keys(extra)) sets.push(`${key} = @${key}`);
  const changed = db
    .prepare(`UPDATE invoices SET ${sets.join(', ')} WHERE id = @id AND therapist_id = @owner AND status = @from`)
    .run({ ...extra, to: move.to, now: new Date().toISOString(), id, owner: therapistId, from: row.status });
  if (changed.changes === 0)
    throw new ApiError(409, 'This request changed meanwhile; reload and try again.', { code: 'invoice_state' });
  return invoiceRow(db, therapistId, id);
}

export function markPaid(db: Db, therapistId: number, id: number, body: Fields): InvoiceRow {
  const method = text(body, 'method', { max: 20 }) || 'cash';
  if (!OFF_PLATFORM_METHODS.includes(method))
    throw badRequest('Choose how the client paid: cash, check, Zelle, Venmo, bank transfer or other.');
  return applyAction(db, therapistId, id, 'mark_paid', {
    payment_method: method,
    payment_note: text(body, 'note', { max: 500 }) || null,
    paid_at: new Date().toISOString(),
  });
}

/** The invoice a webhook names by its checkout, whoever's it is. */
export function invoiceByCheckout(db: Db, checkoutId: string): InvoiceRow | undefined {
  return db.prepare('SELECT * FROM invoices WHERE checkout_id = ?').get(checkoutId) as InvoiceRow | undefined;
}
