import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { bodyOf, dateField, forbidden, idParam, queryOf } from '../http.js';
import { idempotent } from '../idempotency.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { payoutSummary } from '../standins/payments/index.js';
import {
  addExpense,
  categorize,
  financeCsv,
  financeSummary,
  listExpenses,
  removeExpense,
  saveGoal,
  saveTax,
} from './summary.js';

const BASE = '/billing/client-payments';

/** The practice's money: figures computed here from the billing records and the expenses entered. */
export const financesRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  /** A 403 tells the page the account does not bill clients. */
  const me = (request: FastifyRequest) => {
    const id = requireAccount(request, 'clinician');
    if (db.prepare('SELECT credential_type FROM therapists WHERE id = ?').pluck().get(id) !== 'licensed')
      throw forbidden('Finances are available to licensed clinicians who bill clients.');
    return id;
  };
  app.get(`${BASE}/finance-summary`, async (request) => {
    const query = queryOf(request);
    return financeSummary(db, me(request), { start: dateField(query, 'start'), end: dateField(query, 'end') });
  });
  app.post(`${BASE}/finance-goal`, async (request) => {
    saveGoal(db, me(request), bodyOf(request));
    return { ok: true };
  });
  app.post(`${BASE}/finance-tax`, async (request) => {
    saveTax(db, me(request), bodyOf(request));
    return { ok: true };
  });
  app.get(`${BASE}/expenses`, async (request) => ({ expenses: listExpenses(db, me(request)) }));
  // The offline outbox replays with its item id as the key: a second arrival adds nothing.
  app.post(`${BASE}/expenses`, async (request, reply) => {
    const id = me(request);
    return idempotent(db, request, reply, id, () => ({ expenses: addExpense(db, id, bodyOf(request)) }));
  });
  app.delete(`${BASE}/expenses/:id`, async (request) => ({
    expenses: removeExpense(db, me(request), idParam(request)),
  }));
  app.post(`${BASE}/expenses/categorize`, async (request) => {
    me(request);
    const description = bodyOf(request).description;
    return { category: typeof description === 'string' ? categorize(description) : 'other' };
  });
  app.get(`${BASE}/payouts`, async (request) => {
    const summary = payoutSummary(db, me(request));
    return {
      payouts: (summary.payouts as { amount_cents: number; arrival_date: string }[]).slice(0, 8).map((p, i) => ({
        id: i + 1,
        ...p,
        status: 'paid',
        reconciled_at: p.arrival_date,
      })),
    };
  });
  app.get(`${BASE}/finance-export.csv`, async (request, reply) => {
    const id = me(request);
    const query = queryOf(request);
    const today = clinicianToday(db, id);
    const csv = financeCsv(
      db,
      id,
      dateField(query, 'start') ?? `${today.substring(0, 4)}-01-01`,
      dateField(query, 'end') ?? today,
    );
    return reply
      .type('text/csv; charset=utf-8')
      .header('content-disposition', 'attachment; filename="nuvo-finances.csv"')
      .send(csv);
  });
};
