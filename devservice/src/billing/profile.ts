import type { Db } from '../db.js';
import { badRequest, type Fields, notFound, text } from '../http.js';
import { parseDollars } from '../shared/money.js';

/** A clinician's billing policy, identity and numbering, made on first use. */
interface ProfileRow {
  settings_json: string;
  identity_json: string;
}

function ensureProfile(db: Db, therapistId: number): ProfileRow {
  db.prepare('INSERT OR IGNORE INTO billing_profiles (therapist_id) VALUES (?)').run(therapistId);
  return db
    .prepare('SELECT settings_json, identity_json FROM billing_profiles WHERE therapist_id = ?')
    .get(therapistId) as ProfileRow;
}

function readJson(textValue: string): Fields {
  try {
    const value: unknown = JSON.parse(textValue);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Fields) : {};
  } catch {
    return {};
  }
}

export const NOTICE_HOURS = [12, 24, 36, 48, 72];
const CPT = /^[0-9A-Z]{5}$/;

export interface BillingSettings {
  default_rate_cents: number | null;
  no_show_fee_cents: number | null;
  cancellation_notice_hours: number;
  card_on_file_enabled: boolean;
  autopay_enabled: boolean;
  default_cpt_code: string;
}

export function billingSettings(db: Db, therapistId: number): BillingSettings {
  const stored = readJson(ensureProfile(db, therapistId).settings_json);
  const cents = (key: string) => (typeof stored[key] === 'number' ? (stored[key] as number) : null);
  const hours = Number(stored.cancellation_notice_hours);
  return {
    default_rate_cents: cents('default_rate_cents'),
    no_show_fee_cents: cents('no_show_fee_cents'),
    cancellation_notice_hours: NOTICE_HOURS.includes(hours) ? hours : 24,
    card_on_file_enabled: stored.card_on_file_enabled !== false,
    autopay_enabled: stored.autopay_enabled === true,
    default_cpt_code: typeof stored.default_cpt_code === 'string' ? stored.default_cpt_code : '',
  };
}

/** The settings as the page reads them: cents, and the dollar twins its form fills from. */
export function settingsAnswer(settings: BillingSettings): Fields {
  const dollars = (cents: number | null) => (cents === null ? null : cents / 100);
  return {
    ...settings,
    default_rate_dollars: dollars(settings.default_rate_cents),
    no_show_fee_dollars: dollars(settings.no_show_fee_cents),
    policy: { notice_hours: settings.cancellation_notice_hours, fee_cents: settings.no_show_fee_cents },
  };
}

/** An optional dollar amount of a form; blank is null, anything unreadable is refused by name. */
export function optionalDollars(body: Fields, key: string): number | null {
  const value = body[key];
  if (value === undefined || value === null || value === '') return null;
  const cents = parseDollars(value);
  if (cents === null) throw badRequest(`"${key}" must be a dollar amount like 150 or 150.00.`);
  return cents;
}

export function saveSettings(db: Db, therapistId: number, body: Fields): BillingSettings {
  const current = billingSettings(db, therapistId);
  const next: BillingSettings = { ...current };
  if ('default_rate_dollars' in body) next.default_rate_cents = optionalDollars(body, 'default_rate_dollars');
  if ('no_show_fee_dollars' in body) next.no_show_fee_cents = optionalDollars(body, 'no_show_fee_dollars');
  if ('cancellation_notice_hours' in body) {
    const hours = Number(body.cancellation_notice_hours);
    if (!NOTICE_HOURS.includes(hours)) throw badRequest('The notice window must be 12, 24, 36, 48 or 72 hours.');
    next.cancellation_notice_hours = hours;
  }
  if ('card_on_file_enabled' in body) next.card_on_file_enabled = body.card_on_file_enabled !== false;
  if ('autopay_enabled' in body) next.autopay_enabled = body.autopay_enabled === true;
  if ('default_cpt_code' in body) {
    const code = text(body, 'default_cpt_code', { max: 5 }).toUpperCase();
    if (code && !CPT.test(code)) throw badRequest('The default CPT code must be five characters, like 90837.');
    next.default_cpt_code = code;
  }
  ensureProfile(db, therapistId);
  db.prepare('UPDATE billing_profiles SET settings_json = ? WHERE therapist_id = ?').run(
    JSON.stringify(next),
    therapistId,
  );
  return next;
}

// Provider billing identity ------------------------------------------------------------------

export const IDENTITY_FIELDS = [
  'practice_name',
  'license_number',
  'license_expiration',
  'npi',
  'tax_id',
  'provider_phone',
  'practice_address',
  'default_cpt_code',
] as const;
/** What a superbill cannot go out without (the default code is a convenience). */
const REQUIRED: readonly string[] = IDENTITY_FIELDS.filter((f) => f !== 'default_cpt_code');

export interface ProviderIdentity extends Record<(typeof IDENTITY_FIELDS)[number], string> {
  complete: boolean;
  missing_fields: string[];
}

export function providerIdentity(db: Db, therapistId: number): ProviderIdentity {
  const stored = readJson(ensureProfile(db, therapistId).identity_json);
  const identity = Object.fromEntries(
    IDENTITY_FIELDS.map((field) => [field, typeof stored[field] === 'string' ? stored[field] : '']),
  ) as Record<(typeof IDENTITY_FIELDS)[number], string>;
  if (!identity.default_cpt_code) identity.default_cpt_code = billingSettings(db, therapistId).default_cpt_code;
  const missing = REQUIRED.filter((field) => !identity[field as keyof typeof identity]);
  return { ...identity, complete: missing.length === 0, missing_fields: missing };
}

/** A valid NPI: ten digits whose Luhn check over the "80840" prefix holds. */
export function isValidNpi(npi: string): boolean {
  if (!/^\d{10}$/.test(npi)) return false;
  let sum = 24; // the prefix 80840's contribution
  for (let i = 0; i < 10; i += 1) {
    let digit = Number(npi[9 - i]);
    if (i % 2 === 1) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
  }
  return sum % 10 === 0;
}

export function saveIdentity(db: Db, therapistId: number, body: Fields): ProviderIdentity {
  const current = providerIdentity(db, therapistId);
  const next: Fields = {};
  for (const field of IDENTITY_FIELDS) {
    next[field] = field in body ? text(body, field, { max: field === 'practice_address' ? 300 : 120 }) : current[field];
  }
  const npi = String(next.npi ?? '').replace(/\D/g, '');
  if (next.npi && !isValidNpi(npi)) throw badRequest('The NPI must be 10 digits with a valid check digit.');
  next.npi = npi;
  const expiration = String(next.license_expiration ?? '');
  if (expiration && !/^\d{4}-\d{2}-\d{2}$/.test(expiration))
    throw badRequest('The license expiration must be a date (YYYY-MM-DD).');
  const taxId = String(next.tax_id ?? '');
  if (taxId && !/^\d{2}-?\d{7}$/.test(taxId)) throw badRequest('The tax ID must be nine digits, like 12-3456789.');
  db.prepare('UPDATE billing_profiles SET identity_json = ? WHERE therapist_id = ?').run(
    JSON.stringify(next),
    therapistId,
  );
  return providerIdentity(db, therapistId);
}

// Numbering ----------------------------------------------------------------------------------

/** The next number of a clinician's invoices ("INV-1001"), superbills ("SB-0001") or estimates ("GFE-0001"). */
export function nextNumber(db: Db, therapistId: number, kind: 'invoice' | 'superbill' | 'estimate'): string {
  ensureProfile(db, therapistId);
  const column = kind === 'invoice' ? 'next_invoice' : 'next_document';
  const n = db
    .prepare(`UPDATE billing_profiles SET ${column} = ${column} + 1 WHERE therapist_id = ? RETURNING ${column} - 1`)
    .pluck()
    .get(therapistId) as number;
  if (kind === 'invoice') return `INV-${n}`;
  return `${kind === 'superbill' ? 'SB' : 'GFE'}-${String(n).padStart(4, '0')}`;
}

// Rate card ----------------------------------------------------------------------------------

export function listServices(db: Db, therapistId: number): Fields[] {
  return db
    .prepare('SELECT id, name, rate_cents, cpt_code FROM billing_services WHERE therapist_id = ? ORDER BY name, id')
    .all(therapistId) as Fields[];
}

export function addService(db: Db, therapistId: number, body: Fields): Fields[] {
  const name = text(body, 'name', { max: 120 });
  if (!name) throw badRequest('Give the service a name.');
  const rate = optionalDollars(body, 'rate_dollars');
  if (rate === null) throw badRequest('Give the service a rate in dollars.');
  const code = text(body, 'cpt_code', { max: 5 }).toUpperCase();
  if (code && !CPT.test(code)) throw badRequest('The CPT code must be five characters, like 90837.');
  db.prepare('INSERT INTO billing_services (therapist_id, name, rate_cents, cpt_code) VALUES (?, ?, ?, ?)').run(
    therapistId,
    name,
    rate,
    code || null,
  );
  return listServices(db, therapistId);
}

export function removeService(db: Db, therapistId: number, id: number): Fields[] {
  const gone = db.prepare('DELETE FROM billing_services WHERE id = ? AND therapist_id = ?').run(id, therapistId);
  if (gone.changes === 0) throw notFound('That service is not on your rate card.');
  return listServices(db, therapistId);
}

/** The rate for a code: the rate card's row for it, else the default session rate; null when neither. */
export function rateFor(db: Db, therapistId: number, cptCode: string): number | null {
  const row = cptCode
    ? (db
        .prepare('SELECT rate_cents FROM billing_services WHERE therapist_id = ? AND cpt_code = ? ORDER BY id LIMIT 1')
        .pluck()
        .get(therapistId, cptCode) as number | undefined)
    : undefined;
  return row ?? billingSettings(db, therapistId).default_rate_cents;
}
