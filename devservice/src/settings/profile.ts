import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { MIN_PASSWORD_LENGTH } from '../auth/input.js';
import { hashPassword, verifyPassword } from '../auth/passwords.js';
import { findTherapist, therapistRecord, type TherapistRow } from '../auth/records.js';
import {
  deliverSession,
  issueSession,
  requireAccount,
  requireClinician,
  revokeAccountSessions,
  SESSION_ENDED,
} from '../auth/sessions.js';
import { DISCIPLINES } from '../auth/routes.js';
import { badRequest, bodyOf, type Fields, text, unauthorized } from '../http.js';
import { updateScheduleProfile } from '../schedule/settings.js';
import { assistantChanges, storeSettings } from '../preferences/assistant.js';
import { isJpeg, isPng, isWebp } from '../shared/fileTypes.js';

export const CURRENT_PASSWORD_REFUSED = 'Your current password is not correct.';

/** Zones the runtime knows; a typo or an offset string never reaches the clinician record. */
const KNOWN_ZONES = new Set([...Intl.supportedValuesOf('timeZone'), 'UTC']);

/** Twice what a 320-pixel JPEG needs; the client scales pictures before they are sent. */
export const MAX_AVATAR_BYTES = 256 * 1024;
const AVATAR_URL = /^data:image\/(jpeg|png|webp);base64,([A-Za-z0-9+/]+={0,2})$/;
const MAGIC: Record<string, (bytes: Buffer) => boolean> = {
  jpeg: isJpeg,
  png: isPng,
  webp: isWebp,
};

/** A picture is an image data URL whose bytes are what its type claims; the empty string removes it. */
function avatarField(value: unknown): string | null {
  if (value === '' || value === null) return null;
  if (typeof value !== 'string' || value.length > MAX_AVATAR_BYTES * 2)
    throw badRequest('The picture must be a JPEG, PNG or WebP image under 256 KB.');
  const match = AVATAR_URL.exec(value);
  if (!match) throw badRequest('The picture must be a JPEG, PNG or WebP image under 256 KB.');
  const bytes = Buffer.from(match[2]!, 'base64');
  if (bytes.length > MAX_AVATAR_BYTES) throw badRequest('The picture must be a JPEG, PNG or WebP image under 256 KB.');
  if (!MAGIC[match[1]!]!(bytes)) throw badRequest('That file is not the image it claims to be.');
  return value;
}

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
  if ('avatar_url' in fields) changes.avatar_url = avatarField(fields.avatar_url);
  if ('discipline' in fields) {
    const discipline = text(fields, 'discipline', { max: 32 });
    if (!(DISCIPLINES as readonly string[]).includes(discipline))
      throw badRequest('Choose a discipline from the list.');
    changes.discipline = discipline;
  }
  if ('practice_state' in fields) {
    const state = text(fields, 'practice_state', { max: 64 }).toUpperCase();
    if (!/^[A-Z]{2}$/.test(state)) throw badRequest('Choose the state you practise in.');
    changes.practice_state = state;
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
 * PUT "/auth/me": the clinician's own profile, time zone, password and assistant settings. It answers the updated
 * record with a fresh session; a new password ends every other session of the account, so a
 * device signed in with the old one has to sign in again.
 */
export const profileRoutes: FastifyPluginAsync = async (app) => {
  app.put('/auth/me', async (request, reply) => {
    const row = signedInTherapist(request);
    const fields = bodyOf(request);
    const changes = profileChanges(fields);
    const assistant = assistantChanges(fields);
    if (Object.keys(assistant).length > 0) requireClinician(request);
    const hash = await changePassword(fields, row);
    // One video link for the account: the schedule's profile keeps it, and the same checks apply.
    if ('telehealth_url' in fields)
      updateScheduleProfile(app.db, row.id, { telehealth_url: fields.telehealth_url ?? '' });
    const columns = Object.keys(changes);
    const pair = app.db.transaction(() => {
      if (columns.length > 0) {
        // Column names come from the fixed list above, never from the body.
        app.db
          .prepare(`UPDATE therapists SET ${columns.map((c) => `${c} = ?`).join(', ')} WHERE id = ?`)
          .run(...columns.map((c) => changes[c]), row.id);
      }
      storeSettings(app.db, row.id, assistant);
      if (hash === null) return null;
      app.db.prepare('UPDATE therapists SET password_hash = ? WHERE id = ?').run(hash, row.id);
      revokeAccountSessions(app, 'clinician', row.id);
      return issueSession(app, 'clinician', row.id);
    })();
    const body = { therapist: therapistRecord(findTherapist(app.db, row.id) ?? row, app.db) };
    // Only a new password needs a new session; other changes keep the caller's own.
    return pair ? deliverSession(request, reply, 'clinician', pair, body) : body;
  });
};
