import type { DateTime } from 'luxon';
import type { Db } from '../db.js';
import { badRequest, type Fields, notFound } from '../http.js';
import { parseFields } from '../patients/store.js';
import { clinicianToday, daysBetween, now, writtenDay } from '../shared/clinicianDay.js';
import type { Authorization } from './time.js';
import { nowIso } from './rows.js';

/** Where the clinician may practise: state licences and authorizations, their expiry and rules. */

export const STATES: [string, string][] = [
  ['AL', 'Alabama'],
  ['AK', 'Alaska'],
  ['AZ', 'Arizona'],
  ['AR', 'Arkansas'],
  ['CA', 'California'],
  ['CO', 'Colorado'],
  ['CT', 'Connecticut'],
  ['DE', 'Delaware'],
  ['DC', 'District of Columbia'],
  ['FL', 'Florida'],
  ['GA', 'Georgia'],
  ['HI', 'Hawaii'],
  ['ID', 'Idaho'],
  ['IL', 'Illinois'],
  ['IN', 'Indiana'],
  ['IA', 'Iowa'],
  ['KS', 'Kansas'],
  ['KY', 'Kentucky'],
  ['LA', 'Louisiana'],
  ['ME', 'Maine'],
  ['MD', 'Maryland'],
  ['MA', 'Massachusetts'],
  ['MI', 'Michigan'],
  ['MN', 'Minnesota'],
  ['MS', 'Mississippi'],
  ['MO', 'Missouri'],
  ['MT', 'Montana'],
  ['NE', 'Nebraska'],
  ['NV', 'Nevada'],
  ['NH', 'New Hampshire'],
  ['NJ', 'New Jersey'],
  ['NM', 'New Mexico'],
  ['NY', 'New York'],
  ['NC', 'North Carolina'],
  ['ND', 'North Dakota'],
  ['OH', 'Ohio'],
  ['OK', 'Oklahoma'],
  ['OR', 'Oregon'],
  ['PA', 'Pennsylvania'],
  ['RI', 'Rhode Island'],
  ['SC', 'South Carolina'],
  ['SD', 'South Dakota'],
  ['TN', 'Tennessee'],
  ['TX', 'Texas'],
  ['UT', 'Utah'],
  ['VT', 'Vermont'],
  ['VA', 'Virginia'],
  ['WA', 'Washington'],
  ['WV', 'West Virginia'],
  ['WI', 'Wisconsin'],
  ['WY', 'Wyoming'],
];
export const KINDS = [
  { key: 'full_license', label: 'Full license' },
  { key: 'temporary_permit', label: 'Temporary permit' },
  { key: 'telehealth_registration', label: 'Telehealth registration' },
  { key: 'compact_privilege', label: 'Compact privilege' },
  { key: 'associate_registration', label: 'Associate registration' },
];
export const RULE_PROMPTS = [
  {
    key: 'telehealth',
    label: 'Telehealth rules',
    hint: 'Consent, platform or location rules the board sets for video sessions.',
  },
  { key: 'supervision', label: 'Supervision', hint: 'Who must supervise you here, and how often.' },
  { key: 'records', label: 'Record keeping', hint: 'How long records must be kept and any state-specific forms.' },
];
export const DISCLAIMER =
  'Nuvo keeps your own notes about each state. Rules change: check with the licensing board before you rely on them.';

export function stateName(code: string): string {
  return STATES.find(([c]) => c === code)?.[1] ?? (code || 'an unknown state');
}

interface AuthorizationRow {
  id: number;
  state: string;
  fields: string;
  rules: string;
  verified_on: string | null;
}

export function listAuthorizationRows(
  db: Db,
  therapistId: number,
): (Authorization & { row: AuthorizationRow; fields: Fields })[] {
  const rows = db
    .prepare('SELECT * FROM jurisdiction_authorizations WHERE therapist_id = ? ORDER BY state, id')
    .all(therapistId) as AuthorizationRow[];
  return rows.map((r) => {
    const fields = parseFields(r.fields);
    return {
      row: r,
      fields,
      state: r.state,
      status: typeof fields.status === 'string' ? fields.status : 'active',
      expires_at: typeof fields.expires_at === 'string' ? fields.expires_at : null,
    };
  });
}

export function listAuthorizations(db: Db, therapistId: number, at: DateTime = now()): Fields[] {
  // A licence lapses at the end of its last day on the clinician's calendar, not UTC's.
  const day = clinicianToday(db, therapistId, at);
  return listAuthorizationRows(db, therapistId).map(({ row: r, fields, status, expires_at }) => {
    const expiry = expires_at ? writtenDay(expires_at) : null;
    const days = expiry ? daysBetween(day, expiry) : null;
    return {
      ...fields,
      id: r.id,
      state: r.state,
      state_name: stateName(r.state),
      status,
      kind_label: KINDS.find((k) => k.key === fields.kind)?.label ?? 'Full license',
      expired: days !== null && days < 0,
      expiring_soon: days !== null && days >= 0 && days <= 60,
      expires_in_days: days,
      days_remaining: fields.max_days ? Math.max(0, Number(fields.max_days) - Number(fields.days_used ?? 0)) : null,
      verified_on: r.verified_on,
      rules: parseFields(r.rules),
    };
  });
}

const AUTH_TEXT: Record<string, number> = { license_number: 60, source_url: 500, notes: 2000, status: 20, kind: 40 };
const AUTH_BOOL = ['ceu_telehealth_required', 'office_allowed', 'requires_clinician_presence', 'liability_covered'];
const AUTH_INT = ['renewal_ceu_hours', 'max_clients', 'max_days'];

function cleanAuthorization(body: Fields, partial: boolean): Fields {
  const clean: Fields = {};
  for (const [key, value] of Object.entries(body)) {
    if (key in AUTH_TEXT) {
      if (value !== null && typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
      if (typeof value === 'string' && value.length > (AUTH_TEXT[key] ?? 0)) throw badRequest(`"${key}" is too long.`);
      clean[key] = typeof value === 'string' ? value.trim() || null : null;
    } else if (AUTH_BOOL.includes(key)) clean[key] = value === true;
    else if (AUTH_INT.includes(key)) {
      if (value === null || value === '') clean[key] = null;
      else if (!Number.isInteger(value) || (value as number) < 0 || (value as number) > 100000)
        throw badRequest(`"${key}" must be a whole number.`);
      else clean[key] = value;
    } else if (key === 'expires_at') {
      if (value === null || value === '') clean[key] = null;
      else if (typeof value !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(value))
        throw badRequest('"expires_at" must be a date (YYYY-MM-DD).');
      else clean[key] = value;
    }
  }
  if (typeof clean.source_url === 'string' && !/^https?:\/\//i.test(clean.source_url))
    throw badRequest("The board's page must be a web address.");
  if (!partial) {
    clean.kind ??= 'full_license';
    clean.status ??= 'active';
    clean.office_allowed ??= true;
  }
  return clean;
}

export function addAuthorization(db: Db, therapistId: number, body: Fields): Fields {
  const state = typeof body.state === 'string' ? body.state.trim().toUpperCase() : '';
  if (!STATES.some(([c]) => c === state)) throw badRequest('Choose a state.');
  const fields = cleanAuthorization(body, false);
  const result = db
    .prepare('INSERT INTO jurisdiction_authorizations (therapist_id, state, fields, created_at) VALUES (?, ?, ?, ?)')
    .run(therapistId, state, JSON.stringify(fields), nowIso());
  return { id: Number(result.lastInsertRowid) };
}

function authorizationRow(db: Db, therapistId: number, id: number): AuthorizationRow {
  const found = db
    .prepare('SELECT * FROM jurisdiction_authorizations WHERE id = ? AND therapist_id = ?')
    .get(id, therapistId) as AuthorizationRow | undefined;
  if (!found) throw notFound('That state is not on your list.');
  return found;
}

export function patchAuthorization(db: Db, therapistId: number, id: number, body: Fields): void {
  const current = authorizationRow(db, therapistId, id);
  const fields = { ...parseFields(current.fields), ...cleanAuthorization(body, true) };
  db.prepare('UPDATE jurisdiction_authorizations SET fields = ? WHERE id = ?').run(JSON.stringify(fields), id);
}

export function verifyAuthorization(db: Db, therapistId: number, id: number): void {
  authorizationRow(db, therapistId, id);
  db.prepare('UPDATE jurisdiction_authorizations SET verified_on = ? WHERE id = ?').run(
    clinicianToday(db, therapistId),
    id,
  );
}

export function saveAuthorizationRules(db: Db, therapistId: number, id: number, rules: unknown): void {
  authorizationRow(db, therapistId, id);
  const clean: Fields = {};
  if (rules && typeof rules === 'object' && !Array.isArray(rules)) {
    for (const prompt of RULE_PROMPTS) {
      const value = (rules as Fields)[prompt.key];
      if (typeof value === 'string' && value.trim()) clean[prompt.key] = value.trim().slice(0, 4000);
    }
  }
  db.prepare('UPDATE jurisdiction_authorizations SET rules = ? WHERE id = ?').run(JSON.stringify(clean), id);
}

export function removeAuthorization(db: Db, therapistId: number, id: number): void {
  authorizationRow(db, therapistId, id);
  db.prepare('DELETE FROM jurisdiction_authorizations WHERE id = ?').run(id);
}
