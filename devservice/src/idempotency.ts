import type { FastifyReply, FastifyRequest } from 'fastify';
import type { Area } from './area.js';
import { badRequest, conflict } from './http.js';

/**
 * Replays of queued calls carry an "Idempotency-Key" header (the client's own id for the item).
 * When the answer to the first try was lost on the way back, the replay must not store the
 * record again: a repeated key from the same account gets the first answer, stored here.
 *
 *   app.post('/things', async (request, reply) => {
 *     const accountId = requireAccount(request, 'clinician');
 *     return idempotent(app.db, request, reply, accountId, () => { ...; reply.code(201); return body; });
 *   });
 *
 * Only successful answers are kept: a refused call may be corrected and sent again with the same key.
 */
export const IDEMPOTENCY_HEADER = 'idempotency-key';
const KEY = /^[A-Za-z0-9_.:-]{1,200}$/;
/** Long enough for any outbox to come back online; the stand-in never needs more. */
export const IDEMPOTENCY_TTL_MS = 7 * 24 * 60 * 60 * 1000;

interface Stored {
  method: string;
  path: string;
  status: number;
  body: string;
}

interface DbLike {
  prepare(sql: string): { get(...args: unknown[]): unknown; run(...args: unknown[]): unknown };
}

export async function idempotent<T>(
  db: DbLike,
  request: FastifyRequest,
  reply: FastifyReply,
  accountId: number,
  handler: () => T | Promise<T>,
  now: () => number = Date.now,
): Promise<T | unknown> {
  const header = request.headers[IDEMPOTENCY_HEADER];
  if (header === undefined) return handler();
  const key = Array.isArray(header) ? (header[0] ?? '') : header;
  if (!KEY.test(key)) throw badRequest('The Idempotency-Key header is not valid.');
  const path = request.url.split('?', 1)[0] ?? '';
  db.prepare('DELETE FROM idempotency_keys WHERE created_at < ?').run(now() - IDEMPOTENCY_TTL_MS);
  const stored = db
    .prepare('SELECT method, path, status, body FROM idempotency_keys WHERE account_id = ? AND key = ?')
    .get(accountId, key) as Stored | undefined;
  if (stored) {
    if (stored.method !== request.method || stored.path !== path) {
      throw conflict('idempotency_key_reused', 'This Idempotency-Key was already used for another request.');
    }
    reply.code(stored.status).header('Idempotent-Replayed', 'true');
    return JSON.parse(stored.body) as unknown;
  }
  const body = await handler();
  const status = reply.statusCode;
  if (status >= 200 && status < 300) {
    db.prepare(
      'INSERT OR REPLACE INTO idempotency_keys (account_id, key, method, path, status, body, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
    ).run(accountId, key, request.method, path, status, JSON.stringify(body ?? null), now());
  }
  return body;
}

/** The table of first answers by account and key (a service-wide helper, so an area of its own). */
export const area: Area = {
  name: 'idempotency',
  migrations: [
    {
      version: 40,
      name: 'idempotency keys',
      up: `
      CREATE TABLE idempotency_keys (
        account_id INTEGER NOT NULL,
        key TEXT NOT NULL,
        method TEXT NOT NULL,
        path TEXT NOT NULL,
        status INTEGER NOT NULL,
        body TEXT NOT NULL,
        created_at INTEGER NOT NULL,
        PRIMARY KEY (account_id, key)
      ) STRICT;
      `,
    },
  ],
};
