import type { Fields } from '../http.js';

export interface ClaimValidation {
  ok: boolean;
  problems: { field: string; message: string }[];
}

const ICD10 = /^[A-Z]\d{2}(\.?[0-9A-Z]{1,4})?$/;
const CPT = /^[0-9A-Z]{5}$/;

/** What payers commonly reject a professional claim for, checked before it is sent. */
export function validateClaim(input: {
  patient: Fields;
  identity: { npi: string; tax_id: string; practice_name: string; practice_address: string };
  lines: readonly { service_date: string; cpt_code: string; charge_cents: number }[];
  payerId: string | null;
}): ClaimValidation {
  const problems: ClaimValidation['problems'] = [];
  const add = (field: string, message: string) => problems.push({ field, message });
  const text = (key: string) => (typeof input.patient[key] === 'string' ? (input.patient[key] as string).trim() : '');
  if (!input.payerId) add('payer_id', 'Add the insurance payer ID to the client chart.');
  if (!text('insurance_member_id')) add('member_id', 'Add the member ID to the client chart.');
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text('date_of_birth'))) add('date_of_birth', 'Add the client’s date of birth.');
  const codes = text('icd10_codes')
    .split(/[,;\s]+/)
    .filter(Boolean);
  if (codes.length === 0) add('diagnosis', 'Add at least one ICD-10 diagnosis code.');
  else if (!codes.every((c) => ICD10.test(c.toUpperCase())))
    add('diagnosis', 'A diagnosis code is not a valid ICD-10 code.');
  if (!/^\d{10}$/.test(input.identity.npi)) add('npi', 'Add your NPI in the provider billing identity.');
  if (!/^\d{2}-?\d{7}$/.test(input.identity.tax_id)) add('tax_id', 'Add your tax ID in the provider billing identity.');
  if (!/[A-Z]{2}\s+\d{5}/.test(input.identity.practice_address))
    add('practice_address', 'Add a practice address ending in state and ZIP code.');
  if (input.lines.length === 0) add('lines', 'Add at least one service line with a charge.');
  input.lines.forEach((line, i) => {
    if (!CPT.test(line.cpt_code)) add(`lines.${i}.cpt_code`, `Line ${i + 1}: add a CPT code.`);
    if (!/^\d{4}-\d{2}-\d{2}$/.test(line.service_date))
      add(`lines.${i}.service_date`, `Line ${i + 1}: add the date of service.`);
  });
  return { ok: problems.length === 0, problems };
}
