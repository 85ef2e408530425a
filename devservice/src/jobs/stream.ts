import { PassThrough } from 'node:stream';
import type { FastifyReply, FastifyRequest } from 'fastify';
import { currentAccountId } from '../auth/sessions.js';
import type { Fields } from '../http.js';
import type { AgentEvents } from './events.js';

/** How often an open stream checks that its access token is still good. */
export const SESSION_CHECK_MS = 1000;
const HEARTBEAT_MS = 15_000;

function lastEventId(request: FastifyRequest): number {
  const header = request.headers['last-event-id'];
  const query = (request.query as Record<string, unknown> | undefined)?.lastEventId;
  const raw = (Array.isArray(header) ? header[0] : header) ?? (typeof query === 'string' ? query : '');
  return /^\d{1,15}$/.test(raw) ? Number(raw) : 0;
}

const frame = (payload: Fields, id?: number) =>
  `${id === undefined ? '' : `id: ${id}\n`}data: ${JSON.stringify(payload)}\n\n`;

/**
 * The clinician's live task feed. It opens with "connected" and the counts, replays what was
 * missed after Last-Event-ID, then follows live. It ends with an "expired" event once the access
 * token that opened it is no longer good (the client refreshes and resumes from its last id), so
 * a signed-out or expired session never keeps receiving.
 */
export function openStream(
  request: FastifyRequest,
  reply: FastifyReply,
  therapistId: number,
  events: AgentEvents,
  counts: () => Fields,
): FastifyReply {
  const out = new PassThrough();
  let last = lastEventId(request);
  const send = (payload: Fields, id?: number) => {
    if (id !== undefined) {
      if (id <= last) return;
      last = id;
    }
    out.write(frame(payload, id));
  };

  // Subscribed before the replay is read, so nothing published in between is lost; ids dedupe.
  const pending: { id: number; payload: Fields }[] = [];
  let replaying = true;
  const unsubscribe = events.subscribe(therapistId, (event) => {
    if (replaying) pending.push(event);
    else send(event.payload, event.id);
  });

  out.write('retry: 3000\n\n');
  const resumeFrom = last;
  send({ type: 'connected', ...counts() }, undefined);
  const { events: missed, complete } = events.since(therapistId, resumeFrom);
  if (resumeFrom > 0 && !complete) send({ type: 'reload' });
  for (const event of missed) send(event.payload, event.id);
  replaying = false;
  for (const event of pending) send(event.payload, event.id);

  const close = () => {
    clearInterval(check);
    clearInterval(heartbeat);
    unsubscribe();
    if (!out.writableEnded) out.end();
  };
  const check = setInterval(() => {
    if (currentAccountId(request, 'clinician') !== therapistId) {
      out.write(frame({ type: 'expired' }));
      close();
    }
  }, SESSION_CHECK_MS);
  const heartbeat = setInterval(() => out.write(': keep-alive\n\n'), HEARTBEAT_MS);
  request.raw.on('close', close);
  out.on('close', close);

  return reply
    .type('text/event-stream; charset=utf-8')
    .header('Cache-Control', 'no-cache')
    .header('X-Accel-Buffering', 'no')
    .send(out);
}
