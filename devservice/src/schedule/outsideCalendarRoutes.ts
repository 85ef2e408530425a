import { DateTime } from 'luxon';
import type { FastifyPluginAsync, FastifyReply, FastifyRequest } from 'fastify';
import { currentAccountId, requireAccount } from '../auth/sessions.js';
import { badRequest, notFound, publicOrigin, queryOf } from '../http.js';
import {
  connectionOf,
  consentRequest,
  disconnect,
  eventsBetween,
  eventsWindow,
  finishConsent,
  providerEvent,
  startConsent,
  WindowError,
} from './outsideCalendar.js';
import { scheduleProfile } from './settings.js';

const escapeHtml = (value: unknown) =>
  String(value ?? '').replace(
    /[&<>"']/g,
    (char) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[char] ?? char,
  );

/**
 * Every way back to the client is this one fixed path with a result word: nothing in the request
 * chooses where the browser goes next.
 */
const backToSettings = (reply: FastifyReply, word: string) => reply.redirect(`/schedule/settings?google=${word}`);

/** The pages carry the one-time state in their address: keep it out of caches and referrers. */
function sendPage(reply: FastifyReply, title: string, body: string): FastifyReply {
  return reply
    .type('text/html; charset=utf-8')
    .header('Cache-Control', 'no-store')
    .header('Referrer-Policy', 'no-referrer')
    .header(
      'Content-Security-Policy',
      "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'",
    )
    .send(
      `<!doctype html><html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">` +
        `<title>${escapeHtml(title)}</title><style>${PAGE_STYLE}</style></head><body><main>${body}</main></body></html>`,
    );
}

const PAGE_STYLE =
  'body{font-family:system-ui,sans-serif;background:#f1f5f9;margin:0;color:#0f172a}' +
  'main{max-width:420px;margin:64px auto;background:#fff;border-radius:12px;padding:28px;box-shadow:0 1px 3px #0002}' +
  'h1{font-size:20px;margin:0 0 12px}p{line-height:1.5;margin:0 0 12px}.muted{color:#475569;font-size:14px}' +
  '.row{display:flex;gap:12px;justify-content:flex-end;margin-top:20px}' +
  'button{font:inherit;padding:8px 18px;border-radius:6px;border:1px solid #cbd5e1;background:#fff;cursor:pointer}' +
  'button.primary{background:#2563eb;border-color:#2563eb;color:#fff}';

/** The stand-in outside calendar: connection, consent, the events the schedule merges, disconnect. */
export const outsideCalendarRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');
  const configured = () => app.config.outsideCalendar;

  app.get('/google/status', async (request) => {
    const connection = connectionOf(app.db, me(request));
    return {
      configured: configured(),
      connected: configured() && connection !== null,
      email: configured() ? (connection?.email ?? null) : null,
      connected_at: configured() ? (connection?.connected_at ?? null) : null,
    };
  });

  app.get('/google/events', async (request) => {
    const therapistId = me(request);
    let window;
    try {
      window = eventsWindow(queryOf(request));
    } catch (error) {
      if (error instanceof WindowError) throw badRequest(error.message);
      throw error;
    }
    return { events: configured() ? eventsBetween(app.db, therapistId, window, publicOrigin(app)) : [] };
  });

  app.post('/google/disconnect', async (request) => {
    disconnect(app.db, me(request));
    return { ok: true };
  });

  // A page navigation, so a lapsed session cannot be refreshed here: it ends on the schedule,
  // which sends a signed-out browser to sign in.
  app.get('/google/connect', async (request, reply) => {
    if (!configured()) return backToSettings(reply, 'unconfigured');
    const therapistId = currentAccountId(request, 'clinician');
    if (therapistId === null) return backToSettings(reply, 'error');
    const state = startConsent(app.db, therapistId);
    return reply.header('Cache-Control', 'no-store').redirect(`/api/google/consent?state=${encodeURIComponent(state)}`);
  });

  // The desktop window keeps its session in a bearer token, which a page load cannot carry: it asks
  // for the consent address here and opens it in the system browser.
  app.post('/google/connect', async (request) => {
    const therapistId = me(request);
    if (!configured()) return { configured: false, url: null };
    const state = startConsent(app.db, therapistId);
    return { configured: true, url: `${publicOrigin(app)}/api/google/consent?state=${encodeURIComponent(state)}` };
  });

  // The provider's own consent screen: it knows the state it was handed, not our session.
  app.get('/google/consent', async (request, reply) => {
    if (!configured()) return backToSettings(reply, 'unconfigured');
    const state = queryOf(request).state ?? '';
    const consent = consentRequest(app.db, state);
    if (!consent) return backToSettings(reply, 'badstate');
    const hidden = (name: string, value: string) => `<input type="hidden" name="${name}" value="${escapeHtml(value)}">`;
    return sendPage(
      reply,
      'Connect your calendar',
      `<h1>Connect your calendar</h1>` +
        `<p>Nuvo wants to see the events on your calendars, read-only, so your schedule shows when you are busy.</p>` +
        `<p class="muted">Account: ${escapeHtml(consent.email)}</p>` +
        `<p class="muted">Nuvo will not change or delete your events.</p>` +
        `<div class="row">` +
        `<form method="get" action="/api/google/callback">${hidden('state', state)}${hidden('error', 'access_denied')}<button type="submit">Cancel</button></form>` +
        `<form method="get" action="/api/google/callback">${hidden('state', state)}${hidden('code', consent.code)}<button type="submit" class="primary">Allow</button></form>` +
        `</div>`,
    );
  });

  app.get('/google/callback', async (request, reply) => {
    if (!configured()) return backToSettings(reply, 'unconfigured');
    const { state, code, error } = queryOf(request);
    return backToSettings(reply, finishConsent(app.db, { state, code, error }, currentAccountId(request, 'clinician')));
  });

  // Where an event's "Open in Google" leads: the provider's own read-only view of it.
  app.get('/google/calendar/event/:eventId', async (request, reply) => {
    const therapistId = me(request);
    const event = connectionOf(app.db, therapistId)
      ? providerEvent(app.db, therapistId, (request.params as { eventId: string }).eventId)
      : null;
    if (!event) throw notFound('This event is not on your connected calendar.');
    const zone = scheduleProfile(app.db, therapistId).time_zone;
    const start = DateTime.fromISO(event.scheduled_start, { zone: 'utc' }).setZone(zone);
    const end = start.plus({ minutes: event.duration_minutes });
    return sendPage(
      reply,
      event.title ?? 'Event',
      `<h1>${escapeHtml(event.title ?? '(No title)')}</h1>` +
        `<p>${escapeHtml(start.toFormat('cccc, LLLL d, yyyy · h:mm a'))} – ${escapeHtml(end.toFormat('h:mm a'))}</p>` +
        `<p class="muted">Calendar: ${escapeHtml(event.calendar_name)}</p>` +
        (event.location ? `<p class="muted">${escapeHtml(event.location)}</p>` : '') +
        (event.notes ? `<p>${escapeHtml(event.notes)}</p>` : ''),
    );
  });
};
