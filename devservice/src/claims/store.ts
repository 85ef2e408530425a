import { createInvoice } from '../billing/invoices.js';
import { providerIdentity } from '../billing/profile.js';
import type { Db } from '../db.js';
import { ApiError, badRequest, conflict, type Fields, idField, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';
import { centsToDollarText } from '../shared/money.js';
import { build837 } from '../shared/x12/claim837.js';
import { postPayment } from '../shared/x12/posting.js';
import { read835 } from '../shared/x12/remit835.js';
import { claimStatus, payerName, submitClaim } from '../standins/clearinghouse/index.js';
import { type ClaimStatus, nextClaimStatus } from './claimStates.js';
import { type ClaimValidation, validateClaim } from './validation.js';

export interface ClaimRow {
  id: number;
  therapist_id: number;
  patient_id: number;
  status: ClaimStatus;
  resubmit_of: number | null;
  payer_name: string | null;
  payer_id: string | null;
  clearinghouse_id: number | null;
  submitted_at: string | null;
  last_error: string | null;
  paid_amount_cents: number | null;
  writeoff_cents: number | null;
  patient_responsibility_cents: number | null;
  remittance_json: string | null;
  remittance_x12: string | null;
  patient_invoice_id: number | null;
  created_at: string;
}

export interface LineRow {
  service_date: string;
  cpt_code: string;
  modifier: string | null;
  units: number;
  charge_cents: number;
}

const MAX_LINES = 50;

/** Days a payer allows for an appeal after the remittance, the common floor. */
const APPEAL_DAYS = 60;

function row(db: Db, therapistId: number, id: number): ClaimRow {
  const found = db.prepare('SELECT * FROM claims WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
    ClaimRow | undefined;
  if (!found) throw notFound('Claim not found.');
  return found;
}

function linesOf(db: Db, claimId: number): LineRow[] {
  return db
    .prepare(
      'SELECT service_date, cpt_code, modifier, units, charge_cents FROM claim_lines WHERE claim_id = ? ORDER BY id',
    )
    .all(claimId) as LineRow[];
}

function addEvent(
  db: Db,
  claimId: number,
  status: string,
  detail: string | null = null,
  at = new Date().toISOString(),
) {
  db.prepare('INSERT INTO claim_events (claim_id, status, detail, at) VALUES (?, ?, ?, ?)').run(
    claimId,
    status,
    detail,
    at,
  );
}

function patientOf(db: Db, therapistId: number, patientId: number): Fields {
  try {
    return getPatient(db, therapistId, patientId);
  } catch {
    return {};
  }
}

export function claimRecord(db: Db, claim: ClaimRow): Fields {
  const lines = linesOf(db, claim.id);
  const patient = patientOf(db, claim.therapist_id, claim.patient_id);
  const { remittance_x12: _x12, therapist_id: _owner, remittance_json, ...rest } = claim;
  return {
    ...rest,
    patient_name: typeof patient.display_name === 'string' ? patient.display_name : 'Client',
    lines,
    total_charge_cents: lines.reduce((sum, line) => sum + line.charge_cents, 0),
    remittance_json: remittance_json ? (JSON.parse(remittance_json) as unknown) : null,
    events: db.prepare('SELECT status, detail, at FROM claim_events WHERE claim_id = ? ORDER BY id').all(claim.id),
    validation: claim.status === 'draft' || claim.status === 'error' ? validateClaim(claimInput(db, claim)) : null,
  };
}

export function listClaims(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare('SELECT * FROM claims WHERE therapist_id = ? ORDER BY id DESC')
    .all(therapistId) as ClaimRow[];
  return rows.map((claim) => claimRecord(db, claim));
}

function insertLines(db: Db, claimId: number, lines: readonly LineRow[]) {
  const add = db.prepare(
    'INSERT INTO claim_lines (claim_id, service_date, cpt_code, modifier, units, charge_cents) VALUES (?, ?, ?, ?, ?, ?)',
  );
  for (const line of lines)
    add.run(claimId, line.service_date, line.cpt_code, line.modifier, line.units, line.charge_cents);
}

/** Lines as sent: a line without a charge is a blank row of the form and is left out. */
export function readLines(body: Fields): LineRow[] {
  const raw = body.lines ?? [];
  if (!Array.isArray(raw) || raw.length > MAX_LINES)
    throw badRequest(`"lines" must be a list of at most ${MAX_LINES} lines.`);
  const lines: LineRow[] = [];
  raw.forEach((item: unknown, i) => {
    if (!item || typeof item !== 'object') throw badRequest(`Line ${i + 1} is not a service line.`);
    const line = item as Fields;
    const charge = line.charge_cents;
    if (charge === undefined || charge === null || charge === 0) return;
    if (typeof charge !== 'number' || !Number.isSafeInteger(charge) || charge < 0)
      throw badRequest(`Line ${i + 1}: the charge must be whole cents.`);
    const code = typeof line.cpt_code === 'string' ? line.cpt_code.trim().toUpperCase() : '';
    const date = typeof line.service_date === 'string' ? line.service_date : '';
    const units =
      typeof line.units === 'number' && Number.isInteger(line.units) && line.units > 0 && line.units <= 100
        ? line.units
        : 1;
    lines.push({ service_date: date, cpt_code: code, modifier: null, units, charge_cents: charge });
  });
  return lines;
}

export function createClaim(db: Db, therapistId: number, body: Fields): { claim: Fields; validation: ClaimValidation } {
  const patientId = idField(body, 'patient_id');
  const patient = getPatient(db, therapistId, patientId);
  const lines = readLines(body);
  const payerId = typeof patient.insurance_payer_id === 'string' ? patient.insurance_payer_id : null;
  const id = db.transaction(() => {
    const result = db
      .prepare(
        `INSERT INTO claims (therapist_id, patient_id, payer_name, payer_id, resubmit_of, created_at) VALUES (?, ?, ?, ?, ?, ?)`,
      )
      .run(
        therapistId,
        patientId,
        (typeof patient.insurance_payer_name === 'string' && patient.insurance_payer_name) ||
          (payerId && payerName(payerId)) ||
          null,
        payerId,
        null,
        new Date().toISOString(),
      );
    const claimId = Number(result.lastInsertRowid);
    insertLines(db, claimId, lines);
    addEvent(db, claimId, 'draft');
    return claimId;
  })();
  const claim = claimRecord(db, row(db, therapistId, id));
  return { claim, validation: claim.validation as ClaimValidation };
}

function claimInput(db: Db, claim: ClaimRow) {
  return {
    patient: patientOf(db, claim.therapist_id, claim.patient_id),
    identity: providerIdentity(db, claim.therapist_id),
    lines: linesOf(db, claim.id),
    payerId: claim.payer_id,
  };
}

function splitAddress(address: string) {
  const parts = address.split(',').map((p) => p.trim());
  const stateZip = /([A-Z]{2})\s+(\d{5}(?:-?\d{4})?)$/.exec(parts.at(-1) ?? '');
  return {
    street: parts.slice(0, Math.max(1, parts.length - 2)).join(' '),
    city: parts.at(-2) ?? '',
    state: stateZip?.[1] ?? '',
    zip: stateZip?.[2] ?? '',
  };
}

/**
 * Sends a draft to the clearinghouse, unless its checklist fails and no override was given (422
 * with the problems). The clearinghouse's acknowledgement moves it on at once.
 */
export function submit(db: Db, therapistId: number, id: number, override: boolean): Fields {
  const claim = row(db, therapistId, id);
  const move = nextClaimStatus(claim.status, 'submit');
  if ('refused' in move) throw conflict('claim_state', move.refused, { status: claim.status });
  const input = claimInput(db, claim);
  const validation = validateClaim(input);
  if (!validation.ok && !override)
    throw new ApiError(422, 'This claim has problems to fix before submitting.', { validation });
  const name = String(input.patient.display_name ?? 'Client')
    .trim()
    .split(/\s+/);
  const address = splitAddress(input.identity.practice_address);
  const x12 = build837({
    controlNumber: `NUV${claim.id}`,
    interchangeControl: claim.id,
    at: new Date(),
    day: clinicianToday(db, therapistId),
    usage: 'T',
    submitter: { id: 'NUVO', name: input.identity.practice_name || 'Practice', phone: input.identity.provider_phone },
    receiver: { id: 'CLEARINGHOUSE', name: 'Clearinghouse' },
    provider: { name: input.identity.practice_name, npi: input.identity.npi, taxId: input.identity.tax_id, ...address },
    subscriber: {
      first: name.slice(0, -1).join(' ') || (name[0] ?? ''),
      last: name.at(-1) ?? '',
      memberId: String(input.patient.insurance_member_id ?? ''),
      birthDate: String(input.patient.date_of_birth ?? ''),
      gender: 'U',
      group: String(input.patient.insurance_group_number ?? ''),
    },
    payer: { name: claim.payer_name ?? '', id: claim.payer_id ?? '' },
    placeOfService: /tele/i.test(String(input.patient.session_modality ?? '')) ? '10' : '11',
    diagnoses: String(input.patient.icd10_codes ?? '')
      .split(/[,;\s]+/)
      .filter(Boolean),
    lines: input.lines,
  });
  const ack = submitClaim(db, therapistId, x12);
  const now = new Date().toISOString();
  db.prepare(
    `UPDATE claims SET status = 'submitted', submitted_at = ?, clearinghouse_id = ?, last_error = NULL WHERE id = ?`,
  ).run(now, ack.id, id);
  addEvent(db, id, 'submitted', null, now);
  const acked = ack.status === 'accepted' ? 'accepted' : 'rejected';
  db.prepare('UPDATE claims SET status = ?, last_error = ? WHERE id = ?').run(acked, ack.reason, id);
  addEvent(db, id, acked, ack.reason);
  return claimRecord(db, row(db, therapistId, id));
}

/**
 * Asks the clearinghouse again; a remittance that has arrived is posted: paid (the client's share
 * billed as a payment request), or denied with its reason code queued to work.
 */
export function refreshStatus(db: Db, therapistId: number, id: number): { summary: string; claim: Fields } {
  const claim = row(db, therapistId, id);
  const move = nextClaimStatus(claim.status, 'refresh');
  if ('refused' in move) throw conflict('claim_state', move.refused, { status: claim.status });
  if (!claim.clearinghouse_id) throw conflict('claim_state', 'This claim never reached the clearinghouse.');
  const answer = claimStatus(db, claim.clearinghouse_id);
  if (!answer.remittance)
    return { summary: 'Accepted by the clearinghouse; no remittance yet.', claim: claimRecord(db, claim) };
  const payment = read835(answer.remittance).claims.find((c) => c.patient_control_number === `NUV${claim.id}`);
  if (!payment) return { summary: 'The remittance does not name this claim yet.', claim: claimRecord(db, claim) };
  const posting = postPayment(payment);
  const today = clinicianToday(db, therapistId);
  db.transaction(() => {
    const changed = db
      .prepare(
        `UPDATE claims SET status = ?, paid_amount_cents = ?, writeoff_cents = ?, patient_responsibility_cents = ?,
           remittance_json = ?, remittance_x12 = ?, last_error = ? WHERE id = ? AND status = ?`,
      )
      .run(
        posting.status,
        posting.paid_cents,
        posting.writeoff_cents,
        posting.patient_responsibility_cents,
        JSON.stringify(payment),
        answer.remittance,
        posting.denial ? `CARC ${posting.denial.carc_code}` : null,
        id,
        claim.status,
      );
    if (changed.changes === 0) return;
    addEvent(db, id, posting.status, posting.denial ? `CARC ${posting.denial.carc_code}` : null);
    if (posting.patient_responsibility_cents > 0) {
      const invoice = createInvoice(
        db,
        therapistId,
        {
          patient_id: claim.patient_id,
          amount_dollars: centsToDollarText(posting.patient_responsibility_cents),
          generic_description: 'Patient responsibility after insurance',
          service_date: linesOf(db, id)[0]?.service_date ?? today,
          cpt_code: linesOf(db, id)[0]?.cpt_code ?? null,
        },
        { kind: 'patient_share', claimId: id, status: 'open' },
      );
      db.prepare('UPDATE claims SET patient_invoice_id = ? WHERE id = ?').run(invoice.id, id);
    }
    if (posting.denial) {
      db.prepare(
        `INSERT INTO claim_denials (therapist_id, claim_id, carc_code, category, denied_amount_cents, recommended_action,
           appeal_deadline, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      ).run(
        therapistId,
        id,
        posting.denial.carc_code,
        posting.denial.category,
        posting.denial.denied_amount_cents,
        posting.denial.recommended_action,
        addDays(today, APPEAL_DAYS),
        new Date().toISOString(),
      );
    }
  })();
  const summary =
    posting.status === 'paid'
      ? `Paid ${centsToDollarText(posting.paid_cents)}; client owes ${centsToDollarText(posting.patient_responsibility_cents)}.`
      : `Denied (CARC ${posting.denial?.carc_code ?? ''}).`;
  return { summary, claim: claimRecord(db, row(db, therapistId, id)) };
}

export function resubmit(db: Db, therapistId: number, id: number): Fields {
  const claim = row(db, therapistId, id);
  const move = nextClaimStatus(claim.status, 'resubmit');
  if ('refused' in move) throw conflict('claim_state', move.refused, { status: claim.status });
  const copy = db.transaction(() => {
    const result = db
      .prepare(
        `INSERT INTO claims (therapist_id, patient_id, payer_name, payer_id, resubmit_of, created_at) VALUES (?, ?, ?, ?, ?, ?)`,
      )
      .run(therapistId, claim.patient_id, claim.payer_name, claim.payer_id, claim.id, new Date().toISOString());
    const copyId = Number(result.lastInsertRowid);
    insertLines(db, copyId, linesOf(db, id));
    addEvent(db, copyId, 'draft', `Corrected copy of claim ${id}`);
    return copyId;
  })();
  return claimRecord(db, row(db, therapistId, copy));
}

export function removeClaim(db: Db, therapistId: number, id: number): void {
  const claim = row(db, therapistId, id);
  const move = nextClaimStatus(claim.status, 'delete');
  if ('refused' in move) throw conflict('claim_state', move.refused, { status: claim.status });
  db.prepare('DELETE FROM claims WHERE id = ?').run(id);
}

export function listDenials(db: Db, therapistId: number, status: string): Fields[] {
  const rows = db
    .prepare(
      `SELECT d.*, c.patient_id, c.payer_name, c.payer_id FROM claim_denials d JOIN claims c ON c.id = d.claim_id
        WHERE d.therapist_id = ? AND (? = '' OR d.status = ?) ORDER BY d.appeal_deadline, d.id`,
    )
    .all(therapistId, status, status) as Fields[];
  return rows.map((denial) => ({
    ...denial,
    patient_name: String(patientOf(db, therapistId, denial.patient_id as number).display_name ?? 'Client'),
    patient_control_number: `NUV${String(denial.claim_id)}`,
  }));
}

export function updateDenial(db: Db, therapistId: number, id: number, status: unknown): void {
  if (status !== 'written_off' && status !== 'resolved') throw badRequest('"status" must be written_off or resolved.');
  const changed = db
    .prepare(`UPDATE claim_denials SET status = ? WHERE id = ? AND therapist_id = ? AND status = 'open'`)
    .run(status, id, therapistId);
  if (changed.changes === 0) throw conflict('denial_state', 'This denial is not open.');
}
