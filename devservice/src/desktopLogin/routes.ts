import type { FastifyPluginAsync } from 'fastify';
import { randomToken, sha256 } from '../auth/passwords.js';
import { findTherapist, therapistRecord } from '../auth/records.js';
import { issueSession, requireAccount, SESSION_ENDED } from '../auth/sessions.js';
import { ApiError, badRequest, bodyOf, conflict, notFound, unauthorized, publicOrigin } from '../http.js';

/** How long the desktop may wait for a browser to approve, and how often it asks. */
export const TICKET_LIFETIME_MS = 10 * 60 * 1000;
export const POLL_INTERVAL_MS = 2000;

export const PROVIDER_HINTS = ['google', 'apple'] as const;

export const TICKET_NOT_FOUND = 'This desktop sign-in link is not valid. Start again from Nuvo Desktop.';
export const TICKET_EXPIRED = 'That browser sign-in expired. Start again from Nuvo Desktop.';
export const TICKET_USED = 'This desktop sign-in was already approved.';

interface TicketRow {
  code_hash: string;
  provider_hint: string | null;
  expires_at: number;
  approved_by: number | null;
  consumed_at: number | null;
}

/**
 * Desktop sign-in through the system browser. The desktop asks for a ticket, a browser that is
 * signed in approves it, and the desktop's next poll receives a session of its own. Only a
 * digest of the code is stored; a ticket is approved once and handed over once.
 */
export const desktopLoginRoutes: FastifyPluginAsync = async (app) => {
  const find = (code: unknown): TicketRow | undefined =>
    typeof code === 'string' && code !== ''
      ? (app.db.prepare('SELECT * FROM desktop_login_tickets WHERE code_hash = ?').get(sha256(code)) as
          TicketRow | undefined)
      : undefined;

  app.post('/auth/desktop-login/start', async (request) => {
    const fields = bodyOf(request);
    if (fields.source !== undefined && fields.source !== 'desktop') throw badRequest('The source must be "desktop".');
    const hint = fields.provider_hint ?? null;
    if (hint !== null && !(PROVIDER_HINTS as readonly unknown[]).includes(hint)) {
      throw badRequest('The provider hint must be google or apple.');
    }
    const now = Date.now();
    // Old tickets serve no one; keep the table small.
    app.db.prepare('DELETE FROM desktop_login_tickets WHERE expires_at < ?').run(now - 24 * 60 * 60 * 1000);
    const code = randomToken();
    const expiresAt = now + TICKET_LIFETIME_MS;
    app.db
      .prepare(
        'INSERT INTO desktop_login_tickets (code_hash, provider_hint, created_at, expires_at) VALUES (?, ?, ?, ?)',
      )
      .run(sha256(code), hint, now, expiresAt);
    const query = new URLSearchParams({ code });
    if (hint) query.set('provider', hint as string);
    return {
      code,
      approve_url: `${publicOrigin(request.server)}/desktop-login?${query.toString()}`,
      expires_at: new Date(expiresAt).toISOString(),
      interval_ms: POLL_INTERVAL_MS,
    };
  });

  app.get<{ Querystring: { code?: string } }>('/auth/desktop-login/status', async (request, reply) => {
    const hand = app.db.transaction(() => {
      const ticket = find(request.query.code);
      if (!ticket) throw notFound(TICKET_NOT_FOUND);
      if (ticket.consumed_at !== null) return { gone: 'consumed' as const };
      if (ticket.expires_at <= Date.now()) return { gone: 'expired' as const };
      if (ticket.approved_by === null) return { waiting: true as const };
      const row = findTherapist(app.db, ticket.approved_by);
      if (!row) throw unauthorized(SESSION_ENDED);
      app.db
        .prepare('UPDATE desktop_login_tickets SET consumed_at = ? WHERE code_hash = ?')
        .run(Date.now(), ticket.code_hash);
      // The refresh token lets the window renew its session like a password sign-in would.
      const { token, refresh_token } = issueSession(app, 'clinician', row.id);
      return { token, refresh_token, therapist: therapistRecord(row, app.db) };
    });
    const outcome = hand.immediate();
    if ('gone' in outcome) {
      return reply.code(410).send({ status: outcome.gone, error: TICKET_EXPIRED });
    }
    if ('waiting' in outcome) return { status: 'pending' };
    return {
      status: 'approved',
      token: outcome.token,
      refresh_token: outcome.refresh_token,
      therapist: outcome.therapist,
    };
  });

  app.post('/auth/desktop-login/approve', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const approve = app.db.transaction(() => {
      const ticket = find(bodyOf(request).code);
      if (!ticket) throw notFound(TICKET_NOT_FOUND);
      if (ticket.approved_by !== null || ticket.consumed_at !== null) throw conflict('already_approved', TICKET_USED);
      if (ticket.expires_at <= Date.now()) throw new ApiError(410, TICKET_EXPIRED);
      app.db
        .prepare('UPDATE desktop_login_tickets SET approved_by = ?, approved_at = ? WHERE code_hash = ?')
        .run(therapistId, Date.now(), ticket.code_hash);
    });
    approve.immediate();
    return { ok: true };
  });
};
