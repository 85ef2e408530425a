import { badRequest } from '../http.js';
import { isValidNpi } from './profile.js';

/**
 * The public NPI registry, as far as the local service knows it: the demo practice's numbers. A
 * valid number it does not hold answers "not found", as the registry does for an unknown one.
 */
const KNOWN: Record<string, { name: string; addresses: object[]; taxonomies: object[] }> = {
  '1245319599': {
    name: 'LENA ORTIZ LMFT',
    addresses: [
      {
        address_purpose: 'LOCATION',
        address_1: '2150 Allston Way',
        address_2: 'Suite 320',
        city: 'Berkeley',
        state: 'CA',
        postal_code: '94704',
        telephone_number: '510-555-0143',
      },
    ],
    taxonomies: [{ code: '106H00000X', desc: 'Marriage & Family Therapist', primary: true }],
  },
};

export function lookupNpi(number: string) {
  const npi = number.replace(/\D/g, '');
  if (!isValidNpi(npi)) throw badRequest('An NPI is 10 digits with a valid check digit.');
  const record = KNOWN[npi];
  return record ? { found: true, npi, record } : { found: false, npi, record: null };
}
