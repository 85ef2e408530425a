import { beforeEach, describe, expect, it } from 'vitest';
import { saveIdentity } from '../billing/profile.js';
import { bearerOf, makeClinician, makePatient, testServer } from '../testing.js';

const server = testServer();
let headers: Record<string, string>;
let therapistId: number;

beforeEach(() => {
  therapistId = makeClinician(server.app.db);
  headers = bearerOf(server.app, therapistId);
  saveIdentity(server.app.db, therapistId, {
    practice_name: 'Test Practice, LMFT',
    license_number: 'LMFT 1',
    license_expiration: '2030-01-01',
    npi: '1245319599',
    tax_id: '12-3456789',
    provider_phone: '(555) 123-4567',
    practice_address: '1 Main St, Oakland, CA 94612',
  });
});

function insured(payer: string, member: string) {
  return makePatient(server.app.db, therapistId, {
    display_name: 'Jordan Pike',
    date_of_birth: '1991-07-02',
    icd10_codes: 'F41.1',
    insurance_payer_id: payer,
    insurance_member_id: member,
  }).id;
}

async function claimFor(
  patientId: number,
  lines = [{ service_date: '2026-03-02', cpt_code: '90837', units: 1, charge_cents: 17500 }],
) {
  const answer = await server.call(headers, 'POST', '/claims', { patient_id: patientId, lines });
  expect(answer.statusCode).toBe(200);
  return answer.json() as {
    claim: { id: number; lines: unknown[] };
    validation: { ok: boolean; problems: { field: string }[] };
  };
}

describe('claims', () => {
  it('drops lines without a charge, and a claim of none is sent with an empty list that its checklist faults', async () => {
    const made = await claimFor(insured('BVH01', 'BVH1'), [
      { service_date: '2026-03-02', cpt_code: '90837', units: 1, charge_cents: 0 },
    ]);
    expect(made.claim.lines).toEqual([]);
    expect(made.validation.problems.map((p) => p.field)).toContain('lines');
  });

  it('refuses to submit a claim that fails its checklist, unless told to anyway', async () => {
    const patient = makePatient(server.app.db, therapistId, { display_name: 'No Insurance', icd10_codes: 'F41.1' }).id;
    const made = await claimFor(patient);
    expect(made.validation.ok).toBe(false);
    const refused = await server.call(headers, 'POST', `/claims/${made.claim.id}/submit`, { override: false });
    expect(refused.statusCode).toBe(422);
    expect(refused.json().validation.problems.map((p: { field: string }) => p.field)).toEqual(
      expect.arrayContaining(['payer_id', 'member_id', 'date_of_birth']),
    );
    const anyway = await server.call(headers, 'POST', `/claims/${made.claim.id}/submit`, { override: true });
    expect(anyway.json().status).toBe('rejected');
    expect(anyway.json().last_error).toMatch(/Payer ID/);
  });

  it.each([
    [
      'BVH01',
      'BVH1',
      { status: 'paid', paid_amount_cents: 14000, writeoff_cents: 3500, patient_responsibility_cents: 0 },
    ],
    [
      'SUNP1',
      'SP1',
      { status: 'paid', paid_amount_cents: 11875, writeoff_cents: 2625, patient_responsibility_cents: 3000 },
    ],
    ['MERID', 'MM1', { status: 'denied', paid_amount_cents: 0, last_error: 'CARC 197' }],
  ])('posts the remittance of a %s claim', async (payer, member, expected) => {
    const made = await claimFor(insured(payer, member));
    const sent = await server.call(headers, 'POST', `/claims/${made.claim.id}/submit`, {});
    expect(sent.json().status).toBe('accepted');
    const refreshed = (await server.call(headers, 'POST', `/claims/${made.claim.id}/refresh-status`)).json();
    expect(refreshed.claim).toMatchObject(expected);
    expect(refreshed.claim.events.map((e: { status: string }) => e.status)).toEqual([
      'draft',
      'submitted',
      'accepted',
      expected.status,
    ]);
    const again = await server.call(headers, 'POST', `/claims/${made.claim.id}/refresh-status`);
    expect(again.statusCode).toBe(409);
    if ('patient_responsibility_cents' in expected && expected.patient_responsibility_cents) {
      const invoices = (await server.call(headers, 'GET', '/billing/client-payments/invoices')).json().invoices;
      expect(invoices).toEqual([
        expect.objectContaining({ id: refreshed.claim.patient_invoice_id, amount_cents: 3000, status: 'open' }),
      ]);
    }
    if (expected.status === 'denied') {
      const denials = (await server.call(headers, 'GET', '/claims/denials?status=open')).json().denials;
      expect(denials).toEqual([expect.objectContaining({ carc_code: '197', category: 'authorization' })]);
      const copy = (await server.call(headers, 'POST', `/claims/${made.claim.id}/resubmit`)).json().claim;
      expect(copy).toMatchObject({ status: 'draft', resubmit_of: made.claim.id });
    }
  });

  it('keeps claims from an associate', async () => {
    const associate = makeClinician(server.app.db, { credential_type: 'associate' });
    expect((await server.call(bearerOf(server.app, associate), 'GET', '/claims')).statusCode).toBe(403);
  });
});
