import { randomInt } from 'node:crypto';
import type { FastifyPluginAsync } from 'fastify';
import type { Db } from '../db.js';
import { requireAccount, requireClinician } from '../auth/sessions.js';
import { badRequest, bodyOf, jsonValueDepth } from '../http.js';
import { ASSISTANT_CHECKS, settingsAnswer } from '../preferences/assistant.js';

const KEY = /^[a-z][a-z0-9_]{0,63}$/;
const MAX_VALUE_BYTES = 8 * 1024;
/** A setting is a preference, not a document: a few levels of lists and objects at most. */
const MAX_VALUE_DEPTH = 16;
export const UI_LOCALES = ['en', 'es', 'zh', 'fr'] as const;

/** Values some keys must hold; any other key keeps whatever JSON the client sends. */
const onOff = (value: unknown) => (typeof value === 'boolean' ? null : 'This setting is on or off (true or false).');
const CHECKS: Record<string, (value: unknown) => string | null> = {
  ui_locale: (value) =>
    (UI_LOCALES as readonly unknown[]).includes(value) ? null : 'The language must be en, es, zh or fr.',
  ...ASSISTANT_CHECKS,
  credential_type: () => 'The account stage changes through support review.',
  referral_code: () => 'The referral code belongs to the account and cannot be changed here.',
  // The clinician record reads these as switches; a stored "false" string would read as on.
  ai_memory_enabled: onOff,
  ai_autocomplete_enabled: onOff,
};

/** The assistant's and memory's switches: a staff account has neither. */
export const CLINICIAN_KEYS = new Set([...Object.keys(ASSISTANT_CHECKS), 'ai_memory_enabled']);

/** Letters and digits that cannot be misread for one another when a code is read aloud or typed. */
const CODE_ALPHABET = 'ABCDEFGHJKMNPQRSTUVWXYZ23456789';

/** The clinician's own code to hand a colleague, made the first time it is asked for. */
function ownReferralCode(db: Db, therapistId: number): string {
  const existing = db.prepare('SELECT own_referral_code FROM therapists WHERE id = ?').pluck().get(therapistId);
  if (typeof existing === 'string' && existing) return existing;
  for (;;) {
    const code = `NUVO-${Array.from({ length: 6 }, () => CODE_ALPHABET[randomInt(CODE_ALPHABET.length)]).join('')}`;
    const taken = db.prepare('SELECT 1 FROM therapists WHERE own_referral_code = ?').get(code);
    if (taken) continue;
    db.prepare('UPDATE therapists SET own_referral_code = ? WHERE id = ? AND own_referral_code IS NULL').run(
      code,
      therapistId,
    );
    return db.prepare('SELECT own_referral_code FROM therapists WHERE id = ?').pluck().get(therapistId) as string;
  }
}

/**
 * The clinician's own settings: a small key/value store, read as one object. The answer also
 * carries the account's stage and referral code, which are the account's and not settings.
 */
export const settingsRoutes: FastifyPluginAsync = async (app) => {
  app.get('/settings', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const rows = app.db
      .prepare('SELECT key, value FROM therapist_settings WHERE therapist_id = ? ORDER BY key')
      .all(therapistId) as { key: string; value: string }[];
    return {
      ...settingsAnswer(
        app.db,
        therapistId,
        Object.fromEntries(rows.map((row) => [row.key, JSON.parse(row.value) as unknown])),
      ),
      // The code typed at sign-up is someone else's; this is the clinician's own to hand on.
      referral_code: ownReferralCode(app.db, therapistId),
    };
  });

  app.post('/settings', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const body = bodyOf(request);
    // A single setting may also come as its own field, {"<key>": value}.
    const names = Object.keys(body);
    const fields = 'key' in body || names.length !== 1 ? body : { key: names[0], value: body[names[0]!] };
    const key = fields.key;
    if (typeof key !== 'string' || !KEY.test(key))
      throw badRequest('The setting needs a key of lowercase letters, digits and "_".');
    if (fields.value === undefined) throw badRequest('The setting needs a value.');
    if (CLINICIAN_KEYS.has(key)) requireClinician(request);
    const problem = CHECKS[key]?.(fields.value);
    if (problem) throw badRequest(problem);
    if (jsonValueDepth(fields.value) > MAX_VALUE_DEPTH) throw badRequest('The setting is nested too deeply.');
    const value = JSON.stringify(fields.value);
    if (Buffer.byteLength(value) > MAX_VALUE_BYTES) throw badRequest('The setting is too large.');
    app.db
      .prepare(
        `INSERT INTO therapist_settings (therapist_id, key, value, updated_at) VALUES (?, ?, ?, ?)
         ON CONFLICT (therapist_id, key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at`,
      )
      .run(therapistId, key, value, new Date().toISOString());
    return { ok: true, key, value: fields.value };
  });
};
