import { describe, expect, it } from 'vitest';
import { postPayment } from './posting.js';
import { build837, type ProfessionalClaim, read837 } from './claim837.js';
import { build835, read835 } from './remit835.js';
import { readSegments, X12Error } from './segments.js';

const CLAIM: ProfessionalClaim = {
  controlNumber: 'NUV1042',
  interchangeControl: 1042,
  at: new Date('2026-03-11T04:00:00Z'),
  day: '2026-03-10',
  usage: 'T',
  submitter: { id: 'NUVO', name: 'Lena Ortiz LMFT', phone: '(510) 555-0143' },
  receiver: { id: 'CLEARHOUSE', name: 'Clearinghouse' },
  provider: {
    name: 'Lena Ortiz*LMFT~',
    npi: '1245319599',
    taxId: '84-2917365',
    street: '2150 Allston Way Suite 320',
    city: 'Berkeley',
    state: 'CA',
    zip: '94704',
  },
  subscriber: {
    first: 'Jordan',
    last: 'Pike',
    memberId: 'XJH448812',
    birthDate: '1991-07-02',
    gender: 'U',
    group: 'G-2201',
  },
  payer: { name: 'Blue Valley Health', id: 'BVH01' },
  placeOfService: '11',
  diagnoses: ['F41.1', 'F32.1'],
  lines: [
    { service_date: '2026-03-02', cpt_code: '90837', modifier: null, units: 1, charge_cents: 17500 },
    { service_date: '2026-03-09', cpt_code: '90834', modifier: '95', units: 1, charge_cents: 15050 },
  ],
};

describe('837P', () => {
  const text = build837(CLAIM);
  const segments = readSegments(text);
  const get = (id: string) => segments.find((s) => s[0] === id)!;

  it('closes its envelope: SE01 counts ST to SE, controls match in pairs', () => {
    const st = segments.findIndex((s) => s[0] === 'ST');
    const se = segments.findIndex((s) => s[0] === 'SE');
    expect(Number(get('SE')[1])).toBe(se - st + 1);
    expect(get('ISA')[13]).toBe('000001042');
    expect(get('IEA')[2]).toBe(get('ISA')[13]);
    expect(get('GE')[2]).toBe(get('GS')[6]);
    expect(get('SE')[2]).toBe(get('ST')[2]);
    expect(get('ISA')).toHaveLength(17);
    expect(get('ISA')[6]).toHaveLength(15);
  });

  it('reads back the claim it wrote, total in CLM02 and the delimiters in names made harmless', () => {
    const back = read837(text);
    expect(back).toMatchObject({
      controlNumber: 'NUV1042',
      totalChargeCents: 32550,
      payerId: 'BVH01',
      memberId: 'XJH448812',
      providerNpi: '1245319599',
    });
    expect(get('CLM')[2]).toBe('325.5');
    expect(back.diagnoses).toEqual(['F411', 'F321']);
    expect(back.lines).toEqual([
      { cpt_code: '90837', charge_cents: 17500, units: 1, service_date: '2026-03-02' },
      { cpt_code: '90834', charge_cents: 15050, units: 1, service_date: '2026-03-09' },
    ]);
    expect(segments.find((s) => s[0] === 'NM1' && s[1] === '85')?.[3]).toBe('LENA ORTIZ LMFT');
    expect(get('BHT')[4]).toBe('20260310');
  });

  it.each([
    ['a wrong segment count', (t: string) => t.replace(/\nSE\*\d+/, '\nSE*3')],
    ['mismatched interchange controls', (t: string) => t.replace('IEA*1*000001042', 'IEA*1*000001043')],
    ['mismatched group controls', (t: string) => t.replace('GE*1*1042', 'GE*1*9')],
  ])('refuses %s', (_label, damage) => {
    expect(() => read837(damage(text))).toThrow(X12Error);
  });
});

const AT = { interchangeControl: 77, at: new Date('2026-04-01T12:00:00Z'), sender: 'BVH01', receiver: 'NUVO' };

describe('835 posting', () => {
  it.each([
    [
      'paid in full, the contractual difference written off',
      {
        status_code: '1',
        charge_cents: 17500,
        paid_cents: 14000,
        patient_responsibility_cents: 0,
        adjustments: [{ group: 'CO', carc: '45', amount_cents: 3500 }],
      },
      { status: 'paid', paid_cents: 14000, writeoff_cents: 3500, patient_responsibility_cents: 0, denial: null },
    ],
    [
      'paid in part, the copay owed by the client',
      {
        status_code: '1',
        charge_cents: 17500,
        paid_cents: 9500,
        patient_responsibility_cents: 3000,
        adjustments: [
          { group: 'CO', carc: '45', amount_cents: 5000 },
          { group: 'PR', carc: '3', amount_cents: 3000 },
        ],
      },
      { status: 'paid', paid_cents: 9500, writeoff_cents: 5000, patient_responsibility_cents: 3000 },
    ],
    [
      'denied for a missing authorization',
      {
        status_code: '4',
        charge_cents: 17500,
        paid_cents: 0,
        patient_responsibility_cents: 0,
        adjustments: [{ group: 'CO', carc: '197', amount_cents: 17500 }],
      },
      {
        status: 'denied',
        paid_cents: 0,
        denial: {
          carc_code: '197',
          category: 'authorization',
          denied_amount_cents: 17500,
          recommended_action: 'appeal',
        },
      },
    ],
    [
      'denied for missing information, fixed by a corrected claim',
      {
        status_code: '4',
        charge_cents: 15000,
        paid_cents: 0,
        patient_responsibility_cents: 0,
        adjustments: [{ group: 'CO', carc: '16', amount_cents: 15000 }],
      },
      {
        status: 'denied',
        denial: { carc_code: '16', category: 'missing_information', recommended_action: 'corrected_claim' },
      },
    ],
  ])('%s', (_label, payment, posting) => {
    const file = build835(
      {
        trace_number: 'TRN1',
        payer_name: 'Blue Valley Health',
        total_paid_cents: payment.paid_cents,
        claims: [{ ...payment, patient_control_number: 'NUV1042', payer_claim_number: 'PCN9' }],
      },
      AT,
    );
    const read = read835(file);
    expect(read.claims[0]).toMatchObject({ ...payment, patient_control_number: 'NUV1042' });
    expect(postPayment(read.claims[0]!)).toMatchObject(posting);
  });

  it('refuses an amount that is not one', () => {
    const file = build835({ trace_number: 'T', payer_name: 'P', total_paid_cents: 100, claims: [] }, AT).replace(
      'BPR*I*1*',
      'BPR*I*1e3*',
    );
    expect(() => read835(file)).toThrow(X12Error);
  });
});
