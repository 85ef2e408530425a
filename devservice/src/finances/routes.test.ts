import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bearerOf, makeClinician, makePatient, testServer } from '../testing.js';

const server = testServer();
let headers: Record<string, string>;
const BASE = '/billing/client-payments';

beforeEach(() => {
  const id = makeClinician(server.app.db);
  headers = bearerOf(server.app, id);
  server.app.db.prepare('UPDATE therapists SET preferred_timezone = ? WHERE id = ?').run('America/Los_Angeles', id);
  const patient = makePatient(server.app.db, id).id;
  vi.useFakeTimers({ toFake: ['Date'] });
  // 04:00 UTC on 1 April is still 31 March in Los Angeles.
  vi.setSystemTime(new Date('2026-04-01T04:00:00Z'));
  return (async () => {
    const made = (
      await server.call(headers, 'POST', `${BASE}/invoices`, {
        patient_id: patient,
        amount_dollars: '200',
        service_date: '2026-03-20',
      })
    ).json();
    await server.call(headers, 'POST', `${BASE}/invoices/${made.id}/mark-paid`, { method: 'check' });
  })();
});
afterEach(() => vi.useRealTimers());

describe('finances', () => {
  it('counts a payment made on the clinician’s last evening of the month in that month, against the goal', async () => {
    await server.call(headers, 'POST', `${BASE}/finance-goal`, { monthly_goal_dollars: '150' });
    await server.call(headers, 'POST', `${BASE}/expenses`, {
      amount_dollars: '50',
      description: 'Malpractice insurance',
      expense_date: '2026-03-05',
    });
    const summary = (await server.call(headers, 'GET', `${BASE}/finance-summary`)).json();
    expect(summary.today).toBe('2026-03-31');
    expect(summary.collected.month_cents).toBe(20000);
    expect(summary.goal.progress_pct).toBe(133);
    expect(summary.net.month_cents).toBe(15000);
    expect(summary.tax.year_setaside_cents).toBe(4500);
  });

  it('adds an expense replayed by the offline outbox once', async () => {
    const keyed = { ...headers, 'idempotency-key': 'outbox-1' };
    const body = { amount_dollars: '12.50', description: 'Printer paper' };
    await server.call(keyed, 'POST', `${BASE}/expenses`, body);
    const again = (await server.call(keyed, 'POST', `${BASE}/expenses`, body)).json();
    expect(again.expenses).toEqual([expect.objectContaining({ amount_cents: 1250, category: 'office' })]);
  });

  it('exports a description that looks like a formula as text', async () => {
    await server.call(headers, 'POST', `${BASE}/expenses`, {
      amount_dollars: '5',
      description: '=HYPERLINK("http://x")',
      category: 'other',
    });
    const csv = (await server.call(headers, 'GET', `${BASE}/finance-export.csv?start=2026-01-01&end=2026-12-31`)).body;
    expect(csv).toContain(`"'=HYPERLINK(""http://x"")"`);
    expect(csv.split('\r\n')[0]).toBe('date,type,reference,description,category_or_method,amount');
  });
});
