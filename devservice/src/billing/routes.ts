import type { FastifyInstance, FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { ApiError, badRequest, bodyOf, forbidden, idParam, publicOrigin, queryOf, sendError } from '../http.js';
import { idempotent } from '../idempotency.js';
import {
  connectStatus,
  createCheckout,
  payoutSummary,
  refreshAccount,
  refundPayment,
  resetAccount,
  startOnboarding,
} from '../standins/payments/index.js';
import { SIGNATURE_HEADER, verifySignature, webhookSecretOf } from '../shared/webhookSignature.js';
import {
  cancelPlan,
  createEstimate,
  createFeeInvoice,
  createPlan,
  createSuperbill,
  estimatePdf,
  evidencePdf,
  listEstimates,
  listPlans,
  listSuperbills,
  superbillPdf,
} from './documents.js';
import { applyAction, createInvoice, invoiceByCheckout, invoiceRow, listInvoices, markPaid } from './invoices.js';
import { lookupNpi } from './npi.js';
import {
  addService,
  billingSettings,
  listServices,
  providerIdentity,
  removeService,
  saveIdentity,
  saveSettings,
  settingsAnswer,
} from './profile.js';

const BASE = '/billing/client-payments';

function credentialOf(app: FastifyInstance, therapistId: number): string {
  return (
    (app.db.prepare('SELECT credential_type FROM therapists WHERE id = ?').pluck().get(therapistId) as string) ?? ''
  );
}

function sendPdf(reply: FastifyReply, file: { name: string; bytes: Uint8Array }) {
  return reply
    .type('application/pdf')
    .header('content-disposition', `attachment; filename="${file.name.replace(/[^\w.-]/g, '_')}"`)
    .send(Buffer.from(file.bytes));
}

/** Billing: policy and identity, the rate card, payment requests and their documents. */
export const billingRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');
  /** Direct client payments are a licensed clinician's; associates prepare everything else. */
  const licensed = (request: FastifyRequest) => {
    const id = me(request);
    if (credentialOf(app, id) !== 'licensed') throw forbidden('Direct client payments require licensed status.');
    return id;
  };
  /** An action applied once: a retry with the same Idempotency-Key gets the first answer. */
  const once = (
    path: string,
    handler: (request: FastifyRequest, therapistId: number) => unknown,
    guard: (request: FastifyRequest) => number = me,
  ) =>
    app.post(path, async (request, reply) => {
      const id = guard(request);
      return idempotent(db, request, reply, id, () => handler(request, id));
    });

  app.get(`${BASE}/status`, async (request) => {
    const id = me(request);
    const eligible = credentialOf(app, id) === 'licensed';
    return {
      eligibility: eligible
        ? { eligible: true, reason: null }
        : { eligible: false, reason: 'Direct client payments require licensed status.' },
      connect: connectStatus(db, id),
      settings: settingsAnswer(billingSettings(db, id)),
      provider_identity: providerIdentity(db, id),
    };
  });
  app.post(`${BASE}/settings`, async (request) => ({
    settings: settingsAnswer(saveSettings(db, me(request), bodyOf(request))),
  }));
  app.post(`${BASE}/identity`, async (request) => ({
    provider_identity: saveIdentity(db, me(request), bodyOf(request)),
  }));
  app.get(`${BASE}/npi-lookup`, async (request) => lookupNpi(queryOf(request).number ?? ''));

  app.post(`${BASE}/connect/start`, async (request) => ({
    url: `${publicOrigin(app)}${startOnboarding(db, licensed(request))}`,
  }));
  app.post(`${BASE}/connect/refresh`, async (request) => ({ status: refreshAccount(db, me(request)) }));
  app.post(`${BASE}/connect/reset`, async (request) => {
    resetAccount(db, licensed(request));
    return { ok: true };
  });
  app.get(`${BASE}/payout-watchdog`, async (request) => payoutSummary(db, me(request)));

  app.get(`${BASE}/services`, async (request) => ({ services: listServices(db, me(request)) }));
  app.post(`${BASE}/services`, async (request) => ({ services: addService(db, me(request), bodyOf(request)) }));
  app.delete(`${BASE}/services/:id`, async (request) => ({
    services: removeService(db, me(request), idParam(request)),
  }));

  app.get(`${BASE}/invoices`, async (request) => {
    const query = queryOf(request);
    const patient = Number(query.patient_id);
    return listInvoices(db, me(request), {
      status: query.status || undefined,
      patient_id: Number.isSafeInteger(patient) && patient > 0 ? patient : undefined,
    });
  });
  once(`${BASE}/invoices`, (request, id) => {
    const row = createInvoice(db, id, bodyOf(request));
    return {
      id: row.id,
      invoice_number: row.invoice_number,
      amount_cents: row.amount_cents,
      surcharge_cents: row.surcharge_cents,
      ignored_amount_cents: row.ignored_amount_cents,
    };
  });
  once(
    `${BASE}/invoices/:id/approve`,
    (request, id) => {
      const row = applyAction(db, id, idParam(request), 'approve');
      return { ok: true, status: row.status };
    },
    licensed,
  );
  once(`${BASE}/invoices/:id/void`, (request, id) => ({
    ok: true,
    status: applyAction(db, id, idParam(request), 'void').status,
  }));
  once(`${BASE}/invoices/:id/mark-paid`, (request, id) => {
    const row = markPaid(db, id, idParam(request), bodyOf(request));
    return { ok: true, status: row.status, payment_method: row.payment_method };
  });
  once(`${BASE}/invoices/:id/refund`, (request, id) => {
    const invoiceId = idParam(request);
    const row = invoiceRow(db, id, invoiceId);
    return db.transaction(() => {
      const moved = applyAction(db, id, invoiceId, 'refund');
      if (row.checkout_id && row.payment_method === 'card') refundPayment(db, row.checkout_id);
      return { ok: true, status: moved.status };
    })();
  });
  app.get(`${BASE}/invoices/:id/evidence.pdf`, async (request, reply) =>
    sendPdf(reply, await evidencePdf(db, me(request), idParam(request))),
  );
  once(
    `${BASE}/invoices/:id/checkout`,
    (request, id) => {
      const invoiceId = idParam(request);
      const row = invoiceRow(db, id, invoiceId);
      const checkout = db.transaction(() => {
        const made = createCheckout(db, id, {
          amountCents: row.amount_cents + row.surcharge_cents,
          // The platform sees the generic description only, never clinical detail.
          description: `${row.generic_description} (${row.invoice_number})`,
          reference: `invoice:${row.id}`,
        });
        applyAction(db, id, invoiceId, 'checkout', { checkout_id: made.id });
        return made;
      })();
      return { url: `${publicOrigin(app)}${checkout.path}`, checkout_id: checkout.id };
    },
    licensed,
  );

  once(`${BASE}/no-show-fee`, (request, id) => {
    const row = createFeeInvoice(db, id, bodyOf(request), bodyOf(request).appointment_id ? 'late_cancel' : 'no_show');
    return { id: row.id, invoice_number: row.invoice_number };
  });

  app.get(`${BASE}/superbills`, async (request) => ({ superbills: listSuperbills(db, me(request)) }));
  app.post(`${BASE}/superbills`, async (request) => createSuperbill(db, me(request), bodyOf(request)));
  app.get(`${BASE}/superbills/:id/download`, async (request, reply) =>
    sendPdf(reply, await superbillPdf(db, me(request), idParam(request))),
  );
  app.get(`${BASE}/good-faith-estimates`, async (request) => ({ estimates: listEstimates(db, me(request)) }));
  app.post(`${BASE}/good-faith-estimates`, async (request) => createEstimate(db, me(request), bodyOf(request)));
  app.get(`${BASE}/good-faith-estimates/:id/download`, async (request, reply) =>
    sendPdf(reply, await estimatePdf(db, me(request), idParam(request))),
  );
  app.get(`${BASE}/payment-plans`, async (request) => ({ plans: listPlans(db, me(request)) }));
  once(`${BASE}/payment-plans`, (request, id) => ({ plans: createPlan(db, id, bodyOf(request)) }));
  once(`${BASE}/payment-plans/:id/cancel`, (request, id) => ({ plans: cancelPlan(db, id, idParam(request)) }));

  // The payment platform's signed events. Read as the exact bytes sent: the signature covers them.
  await app.register(async (hook) => {
    hook.removeContentTypeParser('application/json');
    hook.addContentTypeParser('application/json', { parseAs: 'string' }, (_request, body, done) => done(null, body));
    hook.post('/public/webhooks/payments', async (request, reply) => {
      const raw = typeof request.body === 'string' ? request.body : '';
      const check = verifySignature(webhookSecretOf(app), raw, request.headers[SIGNATURE_HEADER]);
      if (check !== 'ok') return sendError(reply, 400, 'The webhook signature is not valid.', { reason: check });
      let event: Record<string, unknown>;
      try {
        event = JSON.parse(raw) as Record<string, unknown>;
      } catch {
        throw badRequest('The webhook body is not valid JSON.');
      }
      const checkoutId = typeof event.checkout_id === 'string' ? event.checkout_id : '';
      const invoice = invoiceByCheckout(db, checkoutId);
      if (!invoice) return { received: true, matched: false };
      const action =
        event.type === 'checkout.completed'
          ? 'paid_online'
          : event.type === 'checkout.failed'
            ? 'payment_failed'
            : null;
      if (!action) return { received: true, matched: true };
      try {
        applyAction(
          db,
          invoice.therapist_id,
          invoice.id,
          action,
          action === 'paid_online' ? { payment_method: 'card', paid_at: new Date().toISOString() } : {},
        );
      } catch (error) {
        // A redelivered event finds the request already moved: received, nothing more to do.
        if (!(error instanceof ApiError && error.status === 409)) throw error;
      }
      return { received: true, matched: true };
    });
  });

  app.post('/assistant/past-due/run', async (request) => {
    const list = listInvoices(db, me(request));
    return list.past_due_count === 0
      ? { message: 'Nothing past due needs a reminder right now.' }
      : { message: `${list.past_due_count} past-due request(s) are ready to chase from the list below.` };
  });
};
