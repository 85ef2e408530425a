import type { FastifyInstance, FastifyPluginAsync, FastifyReply } from 'fastify';
import { SIGNATURE_HEADER, signPayload, webhookSecretOf } from '../../shared/webhookSignature.js';
import { formatUsd } from '../../shared/money.js';
import { checkoutOf, settleCheckout, submitOnboarding } from './store.js';

const escapeHtml = (value: string) =>
  value.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c] ?? c);

/** The hosted pages carry no script: a form posts back to this origin, nothing else loads. */
function page(reply: FastifyReply, title: string, body: string): FastifyReply {
  return reply
    .header(
      'content-security-policy',
      "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'",
    )
    .header('cache-control', 'no-store')
    .type('text/html; charset=utf-8')
    .send(
      `<!doctype html><html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">` +
        // The buttons post back here; with no referrer at all the browser names no origin, and a signed-in tab's write without one is refused.
        `<meta name="referrer" content="same-origin">` +
        `<title>${escapeHtml(title)}</title><style>body{font-family:system-ui,sans-serif;max-width:28rem;margin:3rem auto;padding:0 1rem;color:#1c1b22}` +
        `.card{border:1px solid #ddd;border-radius:12px;padding:1.5rem}.amount{font-size:2rem;font-weight:700;margin:.5rem 0}` +
        `button{font:inherit;padding:.6rem 1.2rem;border-radius:8px;border:0;cursor:pointer;margin-right:.5rem}` +
        `.pay{background:#6047EE;color:#fff}.decline{background:#eee}.note{color:#666;font-size:.85rem}</style></head>` +
        `<body><div class="card">${body}</div><p class="note">Test mode: no card is charged.</p></body></html>`,
    );
}

/** Sends the platform's signed event to the service's webhook, as the real platform would over the network. */
export async function deliverWebhook(app: FastifyInstance, event: Record<string, unknown>): Promise<number> {
  const body = JSON.stringify(event);
  const answer = await app.inject({
    method: 'POST',
    url: '/api/public/webhooks/payments',
    headers: { 'content-type': 'application/json', [SIGNATURE_HEADER]: signPayload(webhookSecretOf(app), body) },
    payload: body,
  });
  return answer.statusCode;
}

export const paymentsStandinRoutes: FastifyPluginAsync = async (app) => {
  // The hosted pages' buttons are plain forms; what they post carries nothing the answer reads.
  app.addContentTypeParser(
    'application/x-www-form-urlencoded',
    { parseAs: 'string', bodyLimit: 1024 },
    (_request, _body, done) => done(null, {}),
  );
  app.get('/public/payments-onboarding/:account', async (request, reply) => {
    const account = (request.params as { account: string }).account;
    return page(
      reply,
      'Set up payments',
      `<h1>Set up payments</h1><p>Account ${escapeHtml(account)}</p><p>Bank account, terms, date of birth and ID are filled with test values.</p>` +
        `<form method="post" action="/api/public/payments-onboarding/${encodeURIComponent(account)}/submit"><button class="pay" type="submit">Submit details</button></form>`,
    );
  });

  app.post('/public/payments-onboarding/:account/submit', async (request, reply) => {
    submitOnboarding(app.db, (request.params as { account: string }).account);
    return reply.redirect('/billing?connect=return', 303);
  });

  app.get('/public/checkout/:id', async (request, reply) => {
    const id = (request.params as { id: string }).id;
    const checkout = checkoutOf(app.db, id);
    if (!checkout) return page(reply.code(404), 'Payment not found', '<h1>This payment link is not valid.</h1>');
    if (checkout.status === 'paid' || checkout.status === 'refunded')
      return page(
        reply,
        'Paid',
        `<h1>Payment received</h1><p class="amount">${formatUsd(checkout.amount_cents)}</p><p>You can close this page.</p>`,
      );
    const action = `/api/public/checkout/${encodeURIComponent(id)}`;
    return page(
      reply,
      'Pay',
      `<h1>Pay your clinician</h1><p>${escapeHtml(checkout.description)}</p><p class="amount" data-testid="amount">${formatUsd(checkout.amount_cents)}</p>` +
        (checkout.status === 'failed' ? '<p>The last card was declined. Try again.</p>' : '') +
        `<form method="post" action="${action}/pay" style="display:inline"><button class="pay" type="submit">Pay ${formatUsd(checkout.amount_cents)}</button></form>` +
        `<form method="post" action="${action}/decline" style="display:inline"><button class="decline" type="submit">Decline card</button></form>`,
    );
  });

  for (const outcome of ['pay', 'decline'] as const) {
    app.post(`/public/checkout/:id/${outcome}`, async (request, reply) => {
      const id = (request.params as { id: string }).id;
      const checkout = checkoutOf(app.db, id);
      if (!checkout) return page(reply.code(404), 'Payment not found', '<h1>This payment link is not valid.</h1>');
      const settled = settleCheckout(app.db, id, outcome === 'pay' ? 'paid' : 'failed');
      if (settled) {
        await deliverWebhook(app, {
          type: outcome === 'pay' ? 'checkout.completed' : 'checkout.failed',
          checkout_id: id,
          amount_cents: checkout.amount_cents,
          livemode: false,
        });
      }
      return reply.redirect(`/api/public/checkout/${encodeURIComponent(id)}`, 303);
    });
  }
};
