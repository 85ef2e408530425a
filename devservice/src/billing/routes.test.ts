import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readyAccount } from '../standins/payments/index.js';
import { bearerOf, makeClinician, makePatient, makeSession, testServer } from '../testing.js';
import { PDFDocument } from 'pdf-lib';
import { saveIdentity } from './profile.js';

const server = testServer();
let headers: Record<string, string>;
let therapistId: number;
let patientId: number;
const BASE = '/billing/client-payments';

beforeEach(() => {
  therapistId = makeClinician(server.app.db);
  headers = bearerOf(server.app, therapistId);
  patientId = makePatient(server.app.db, therapistId, { display_name: 'Jordan Pike', icd10_codes: 'F41.1, F32.1' }).id;
});
afterEach(() => vi.useRealTimers());

async function create(body: object) {
  const answer = await server.call(headers, 'POST', `${BASE}/invoices`, { patient_id: patientId, ...body });
  expect(answer.statusCode).toBe(200);
  return answer.json() as {
    id: number;
    invoice_number: string;
    amount_cents: number;
    ignored_amount_cents: number | null;
  };
}
async function invoice(id: number) {
  const list = (await server.call(headers, 'GET', `${BASE}/invoices`)).json();
  return list.invoices.find((i: { id: number }) => i.id === id);
}

describe('payment requests', () => {
  it('totals the lines and keeps a typed amount beside them as ignored', async () => {
    const made = await create({
      amount_dollars: '50',
      line_items: [
        { description: 'Session', units: 2, unit_amount_dollars: '19.99' },
        { description: 'Blank row', unit_amount_dollars: '' },
      ],
    });
    expect(made.amount_cents).toBe(3998);
    expect(made.ignored_amount_cents).toBe(5000);
    expect((await invoice(made.id)).line_items).toHaveLength(1);
  });

  it.each([['12.345'], ['1e3'], ['-5']])('refuses the amount %s', async (amount) => {
    const answer = await server.call(headers, 'POST', `${BASE}/invoices`, {
      patient_id: patientId,
      amount_dollars: amount,
    });
    expect(answer.statusCode).toBe(400);
  });

  it('bills a signed note at its code and the rate card, and refuses an unsigned one', async () => {
    await server.call(headers, 'POST', `${BASE}/services`, { name: 'Therapy', rate_dollars: '165', cpt_code: '90834' });
    const signed = makeSession(server.app.db, patientId, {
      signed: true,
      fields: { cpt_code: '90834', duration_minutes: 45 },
    });
    const made = await create({ session_id: signed });
    expect(made.amount_cents).toBe(16500);
    expect((await invoice(made.id)).cpt_code).toBe('90834');
    const unsigned = makeSession(server.app.db, patientId);
    const refused = await server.call(headers, 'POST', `${BASE}/invoices`, {
      patient_id: patientId,
      session_id: unsigned,
    });
    expect(refused.statusCode).toBe(409);
  });

  it('adds the card fee on top, grossed up once', async () => {
    const made = await create({ amount_dollars: '100.00', client_covers_fee: true });
    const row = await invoice(made.id);
    expect([row.amount_cents, row.surcharge_cents, row.total_charge_cents]).toEqual([10000, 330, 10330]);
  });

  it.each([
    ['void', 'void', {}],
    ['mark-paid', 'paid', { method: 'zelle' }],
  ])('applies %s once: a retry with the key replays, a second click is refused', async (action, status, body) => {
    const made = await create({ amount_dollars: '80' });
    const keyed = { ...headers, 'idempotency-key': `k-${action}` };
    const first = await server.call(keyed, 'POST', `${BASE}/invoices/${made.id}/${action}`, body);
    const retry = await server.call(keyed, 'POST', `${BASE}/invoices/${made.id}/${action}`, body);
    expect([first.statusCode, retry.statusCode]).toEqual([200, 200]);
    expect(retry.headers['idempotent-replayed']).toBe('true');
    const again = await server.call(headers, 'POST', `${BASE}/invoices/${made.id}/${action}`, body);
    expect(again.statusCode).toBe(409);
    expect((await invoice(made.id)).status).toBe(status);
  });

  it('refunds a paid request once', async () => {
    const made = await create({ amount_dollars: '80' });
    await server.call(headers, 'POST', `${BASE}/invoices/${made.id}/mark-paid`, { method: 'cash' });
    const keyed = { ...headers, 'idempotency-key': 'refund-1' };
    expect((await server.call(keyed, 'POST', `${BASE}/invoices/${made.id}/refund`)).statusCode).toBe(200);
    expect((await server.call(keyed, 'POST', `${BASE}/invoices/${made.id}/refund`)).statusCode).toBe(200);
    expect((await server.call(headers, 'POST', `${BASE}/invoices/${made.id}/refund`)).statusCode).toBe(409);
    expect((await invoice(made.id)).status).toBe('refunded');
  });

  // 04:00 UTC on 11 March is 8 pm on 10 March in Los Angeles, already 11 March in London.
  it.each([
    ['America/Los_Angeles', false],
    ['Europe/London', true],
  ])('decides past due on the clinician day in %s', async (zone, pastDue) => {
    server.app.db.prepare('UPDATE therapists SET preferred_timezone = ? WHERE id = ?').run(zone, therapistId);
    const made = await create({ amount_dollars: '80', service_date: '2026-03-01', due_date: '2026-03-10' });
    await server.call(headers, 'POST', `${BASE}/invoices/${made.id}/approve`);
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-11T04:00:00Z'));
    const list = (await server.call(headers, 'GET', `${BASE}/invoices`)).json();
    expect(list.invoices[0].past_due).toBe(pastDue);
    expect(list.past_due_count).toBe(pastDue ? 1 : 0);
    expect(list.outstanding_cents).toBe(8000);
  });
});

describe('checkout on the payments stand-in', () => {
  it('pays through the hosted page, and the signed webhook marks the request paid', async () => {
    readyAccount(server.app.db, therapistId);
    const made = await create({ amount_dollars: '120' });
    await server.call(headers, 'POST', `${BASE}/invoices/${made.id}/approve`);
    const checkout = (await server.call(headers, 'POST', `${BASE}/invoices/${made.id}/checkout`)).json();
    const path = new URL(checkout.url).pathname;
    const page = await server.app.inject({ method: 'GET', url: path });
    expect(page.body).toContain('$120.00');
    expect(page.body).not.toContain('Jordan');
    await server.app.inject({ method: 'POST', url: `${path}/pay` });
    expect((await invoice(made.id)).status).toBe('paid');
    expect((await invoice(made.id)).payment_method).toBe('card');
  });

  it('refuses a webhook whose body was changed', async () => {
    const answer = await server.app.inject({
      method: 'POST',
      url: '/api/public/webhooks/payments',
      headers: {
        'content-type': 'application/json',
        'payments-signature': `t=${Math.floor(Date.now() / 1000)},v1=${'0'.repeat(64)}`,
      },
      payload: '{"type":"checkout.completed","checkout_id":"cs_x"}',
    });
    expect(answer.statusCode).toBe(400);
    expect(answer.json().reason).toBe('mismatch');
  });

  it('keeps card payments from an associate', async () => {
    const associate = makeClinician(server.app.db, { credential_type: 'associate' });
    const status = (await server.call(bearerOf(server.app, associate), 'GET', `${BASE}/status`)).json();
    expect(status.eligibility.eligible).toBe(false);
    const start = await server.call(bearerOf(server.app, associate), 'POST', `${BASE}/connect/start`);
    expect(start.statusCode).toBe(403);
  });
});

describe('documents', () => {
  it('names what the identity lacks, then prints a superbill of the paid sessions only', async () => {
    const refused = await server.call(headers, 'POST', `${BASE}/superbills`, { patient_id: patientId });
    expect(refused.statusCode).toBe(409);
    expect(refused.json().missing_fields).toContain('npi');
    saveIdentity(server.app.db, therapistId, {
      practice_name: 'Test Practice, LMFT',
      license_number: 'LMFT 1',
      license_expiration: '2030-01-01',
      npi: '1245319599',
      tax_id: '12-3456789',
      provider_phone: '(555) 123-4567',
      practice_address: '1 Main St, Oakland, CA 94612',
    });
    const paid = await create({ amount_dollars: '150', service_date: '2026-02-02' });
    await server.call(headers, 'POST', `${BASE}/invoices/${paid.id}/mark-paid`, { method: 'check' });
    await create({ amount_dollars: '150', service_date: '2026-02-09' });
    const made = await server.call(headers, 'POST', `${BASE}/superbills`, {
      patient_id: patientId,
      start_date: '2026-01-01',
      end_date: '2026-12-31',
    });
    expect(made.json().invoice_count).toBe(1);
    const pdf = await server.call(headers, 'GET', `${BASE}/superbills/${made.json().id}/download`);
    expect(pdf.headers['content-type']).toBe('application/pdf');
    const doc = await PDFDocument.load(pdf.rawPayload);
    expect(doc.getPageCount()).toBe(1);
    const list = (await server.call(headers, 'GET', `${BASE}/superbills`)).json();
    expect(list.superbills[0].diagnosis_codes).toEqual(['F41.1', 'F32.1']);
  });

  it('splits a plan into installments that add up to the total', async () => {
    const plans = (
      await server.call(headers, 'POST', `${BASE}/payment-plans`, {
        patient_id: patientId,
        total_dollars: '1000.00',
        installment_count: 3,
        cadence: 'monthly',
        first_due_date: '2026-01-31',
      })
    ).json().plans;
    const parts = plans[0].installments as { amount_cents: number; due_date: string }[];
    expect(parts.map((p) => p.amount_cents)).toEqual([33334, 33333, 33333]);
    expect(parts.map((p) => p.due_date)).toEqual(['2026-01-31', '2026-02-28', '2026-03-31']);
  });
});
