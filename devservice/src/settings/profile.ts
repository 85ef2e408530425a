import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { MIN_PASSWORD_LENGTH } from '../auth/input.js';
import { hashPassword, verifyPassword } from '../auth/passwords.js';
import { findTherapist, therapistRecord, type TherapistRow } from '../auth/records.js';
import {
  deliverSession,
  issueSession,
  requireAccount,
  revokeAccountSessions,
  SESSION_ENDED,
} from '../auth/sessions.js';
import { badRequest, bodyOf, type Fields, text, unauthorized } from '../http.js';

export const CURRENT_PASSWORD_REFUSED = 'Your current password is not correct.';

/** Zones the runtime knows; a typo or an offset string never reaches the clinician record. */
const KNOWN_ZONES = new Set([...Intl.supportedValuesOf('timeZone'), 'UTC']);

/** Fields the profile call may change, each checked alone; anything else in the body is ignored. */
function profileChanges(fields: Fields): Record<string, string | null> {
  const changes: Record<string, string | null> = {};
  if ('first_name' in fields) {
    const first = text(fields, 'first_name', { max: 100 });
    if (!first) throw badRequest('First name is required.');
    changes.first_name = first;
  }
  if ('last_name' in fields) changes.last_name = text(fields, 'last_name', { max: 100 });
  if ('preferred_timezone' in fields) {
    const zone = text(fields, 'preferred_timezone', { max: 64 });
    if (!KNOWN_ZONES.has(zone)) throw badRequest('Choose a time zone from the list.');
    changes.preferred_timezone = zone;
  }
  return changes;
}

async function changePassword(fields: Fields, row: TherapistRow): Promise<string | null> {
  if (!('new_password' in fields)) return null;
  const current = text(fields, 'current_password', { max: 1024, trim: false });
  const next = text(fields, 'new_password', { max: 1024, trim: false });
  if (!current) throw badRequest('Enter your current password.');
  if (next.length < MIN_PASSWORD_LENGTH)
    throw badRequest(`New password must be at least ${MIN_PASSWORD_LENGTH} characters.`);
  if (!(await verifyPassword(current, row.password_hash))) throw badRequest(CURRENT_PASSWORD_REFUSED);
  return hashPassword(next);
}

function signedInTherapist(request: FastifyRequest): TherapistRow {
  const row = findTherapist(request.server.db, requireAccount(request, 'clinician'));
  if (!row) throw unauthorized(SESSION_ENDED);
  return row;
}

/**
 * PUT "/auth/me": the clinician's own profile, time zone and password. It answers the updated
 * record with a fresh session; a new password ends every other session of the account, so a
 * device signed in with the old one has to sign in again.
 */
export const profileRoutes: FastifyPluginAsync = async (app) => {
  app.put('/auth/me', async (request, reply) => {
    const row = signedInTherapist(request);
    const fields = bodyOf(request);
    const changes = profileChanges(fields);
    const hash = await changePassword(fields, row);
    const columns = Object.keys(changes);
    const pair = app.db.transaction(() => {
      if (columns.length > 0) {
        // Column names come from the fixed list above, never from the body.
        app.db
          .prepare(`UPDATE therapists SET ${columns.map((c) => `${c} = ?`).join(', ')} WHERE id = ?`)
          .run(...columns.map((c) => changes[c]), row.id);
      }
      if (hash === null) return null;
      app.db.prepare('UPDATE therapists SET password_hash = ? WHERE id = ?').run(hash, row.id);
      revokeAccountSessions(app, 'clinician', row.id);
      return issueSession(app, 'clinician', row.id);
    })();
    const body = { therapist: therapistRecord(findTherapist(app.db, row.id) ?? row) };
    // Only a new password needs a new session; other changes keep the caller's own.
    return pair ? deliverSession(request, reply, 'clinician', pair, body) : body;
  });
};
