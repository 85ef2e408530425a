import { Readable } from 'node:stream';
import type { FastifyError, FastifyInstance, FastifyReply, FastifyRequest } from 'fastify';

/** Extra fields of an error body, e.g. {"code": "overlap"} for a 409 the client can act on. */
export type ErrorExtras = Record<string, unknown>;

/**
 * Thrown (or returned through sendError) by route handlers for any answer that is not a
 * success. The message reaches the user as is, so it is a short sentence.
 */
export class ApiError extends Error {
  override name = 'ApiError';
  constructor(
    readonly status: number,
    message: string,
    readonly extras: ErrorExtras = {},
    /** Headers of the answer, e.g. Retry-After on a 429. */
    readonly headers: Record<string, string> = {},
  ) {
    super(message);
  }
}

export const notFound = (message = 'Not found.') => new ApiError(404, message);
export const badRequest = (message: string, extras?: ErrorExtras) => new ApiError(400, message, extras);
export const unauthorized = (message = 'Please sign in again.') => new ApiError(401, message);
export const forbidden = (message = 'This is not available to your account.') => new ApiError(403, message);
export const conflict = (code: string, message: string, extras?: ErrorExtras) =>
  new ApiError(409, message, { ...extras, code });

export const INTERNAL_ERROR = 'Something went wrong.';

export function errorBody(message: string, extras: ErrorExtras = {}): Record<string, unknown> {
  return { ...extras, error: message };
}

export function sendError(reply: FastifyReply, status: number, message: string, extras?: ErrorExtras): FastifyReply {
  return reply.code(status).type('application/json; charset=utf-8').send(errorBody(message, extras));
}

/**
 * The origin every mailed or shared link starts with: the configured public origin, else the
 * address this service listens on. A request's Host header is the caller's to choose, so a link
 * built from it could point anywhere.
 */
export function publicOrigin(app: FastifyInstance): string {
  if (app.config.publicOrigin) return app.config.publicOrigin;
  const bound = app.server.listening ? app.server.address() : null;
  const host = typeof bound === 'object' && bound ? bound.address : app.config.host;
  const port = typeof bound === 'object' && bound ? bound.port : app.config.port;
  const reachable = host === '0.0.0.0' ? '127.0.0.1' : host === '::' ? '::1' : host;
  return `http://${reachable.includes(':') ? `[${reachable}]` : reachable}:${port}`;
}

export function isApiPath(url: string): boolean {
  const pathname = url.split('?', 1)[0] ?? '';
  return pathname === '/api' || pathname.startsWith('/api/');
}

const STATUS_SENTENCES: Record<number, string> = {
  400: 'The request is not valid.',
  401: 'Please sign in again.',
  403: 'Access to this path is not allowed.',
  404: 'Not found.',
  405: 'This method is not allowed here.',
  408: 'The request took too long.',
  413: 'The request is too large.',
  415: 'This content type is not supported.',
  429: 'Too many requests; try again shortly.',
};

/**
 * The shared answers every route relies on: JSON error bodies, a JSON parser that accepts an
 * empty body, and no internals (stack, parser messages, body fragments) in answers or logs.
 */
/** Embedding and isolate controls (U+202A–202E, U+2066–2069): they reorder what a reader sees. */
const BIDI_CONTROLS = /[\u202A-\u202E\u2066-\u2069]/g;
/**
 * Kept as sent: secrets, whose stored hash was made from what was typed, and addresses, which
 * name an account or a mailbox outside this service.
 */
const VERBATIM_KEYS = /password|token|secret|signature|email/i;

/**
 * Takes the bidi controls out of every text of a parsed body, so no stored name, title or note
 * can show one thing and say another, whichever page renders it. Letters and marks are kept.
 */
export function withoutBidiControls(value: unknown, key = ''): unknown {
  if (typeof value === 'string') return VERBATIM_KEYS.test(key) ? value : value.replace(BIDI_CONTROLS, '');
  if (Array.isArray(value)) return value.map((item) => withoutBidiControls(item, key));
  if (value && typeof value === 'object') {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = withoutBidiControls(v, k);
    return out;
  }
  return value;
}

export function installHttpConventions(app: FastifyInstance): void {
  // Clients often send "Content-Type: application/json" on a DELETE or POST with no body;
  // Fastify's stock parser refuses that with a 400, which would break such calls.
  const parseJson = app.getDefaultJsonParser('error', 'error');
  app.removeContentTypeParser('application/json');
  app.addContentTypeParser('application/json', { parseAs: 'string' }, (request, body, done) => {
    const text = typeof body === 'string' ? body : body.toString('utf8');
    if (text.trim() === '') return done(null, undefined);
    // Checked on the text, before anything walks the value recursively and runs out of stack.
    if (jsonTextDepth(text) > MAX_BODY_DEPTH) {
      return done(new ApiError(400, 'The request body is nested too deeply.'), undefined);
    }
    try {
      parseJson(request, text, (error, value) => {
        if (error) done(new ApiError(400, 'The request body is not valid JSON.'), undefined);
        else done(null, withoutBidiControls(value));
      });
    } catch {
      done(new ApiError(400, 'The request body is not valid JSON.'), undefined);
    }
  });

  app.setErrorHandler((error: FastifyError | ApiError, request: FastifyRequest, reply: FastifyReply) => {
    if (error instanceof ApiError) {
      if (error.status >= 500) request.log.error({ err: error }, 'request failed');
      void reply.headers(error.headers);
      return sendError(reply, error.status, error.message, error.extras);
    }
    if (error.validation) {
      // Ajv's text names the field and the rule; it never quotes the submitted value.
      return sendError(reply, 400, `Invalid request: ${error.message}.`);
    }
    const status = error.statusCode ?? 500;
    if (status >= 400 && status < 500) {
      // The error's own message can quote the body (JSON parse errors do), so it is not logged.
      request.log.info({ statusCode: status, code: error.code }, 'request refused');
      return sendError(reply, status, STATUS_SENTENCES[status] ?? 'The request could not be handled.');
    }
    request.log.error({ err: error }, 'request failed');
    return sendError(reply, 500, INTERNAL_ERROR);
  });
}

/** Deeper than any call's real data; JSON nested thousands deep is an attack, not a record. */
export const MAX_BODY_DEPTH = 64;

/** The deepest nesting of arrays and objects in JSON text (brackets inside strings do not count). */
export function jsonTextDepth(text: string): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c)
        i += 1; // a backslash escapes the next character
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) inString = true;
    else if (c === 0x5b || c === 0x7b) deepest = Math.max(deepest, (depth += 1));
    else if (c === 0x5d || c === 0x7d) depth -= 1;
  }
  return deepest;
}

/** The deepest nesting of arrays and objects in a parsed value (0 for a scalar); walks without recursion. */
export function jsonValueDepth(value: unknown): number {
  let deepest = 0;
  const stack: [unknown, number][] = [[value, 0]];
  while (stack.length > 0) {
    const [item, depth] = stack.pop() as [unknown, number];
    if (item === null || typeof item !== 'object') continue;
    deepest = Math.max(deepest, depth + 1);
    for (const child of Object.values(item)) stack.push([child, depth + 1]);
  }
  return deepest;
}

/** A JSON object as received or stored: snake_case keys, values not yet checked. */
export type Fields = Record<string, unknown>;

/** The JSON object body; no body counts as an empty one, anything else is refused. */
export function bodyOf(request: FastifyRequest): Fields {
  const body = request.body;
  if (body === undefined || body === null) return {};
  if (typeof body !== 'object' || Array.isArray(body)) throw badRequest('The request body must be a JSON object.');
  return body as Fields;
}

/** The query string's parameters (a repeated one keeps its last value). */
export function queryOf(request: FastifyRequest): Record<string, string> {
  const query = (request.query ?? {}) as Record<string, string | string[]>;
  const result: Record<string, string> = {};
  for (const [key, value] of Object.entries(query)) result[key] = Array.isArray(value) ? (value.at(-1) ?? '') : value;
  return result;
}

/** A text field, trimmed; '' when absent. Anything but text is refused, naming the field. */
export function text(fields: Fields, key: string, { max = 200, trim = true } = {}): string {
  const value = fields[key];
  if (value === undefined || value === null) return '';
  if (typeof value !== 'string') throw badRequest(`"${key}" must be text.`);
  const result = trim ? value.trim() : value;
  if (result.length > max) throw badRequest(`"${key}" is too long.`);
  return result;
}

function asId(value: unknown): number | null {
  const number = typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value;
  return typeof number === 'number' && Number.isSafeInteger(number) && number > 0 ? number : null;
}

/** A record id from the path (`/patients/:id`); anything but a positive whole number is a 400. */
export function idParam(request: FastifyRequest, name = 'id'): number {
  const raw = (request.params as Record<string, string>)[name] ?? '';
  const id = /^\d+$/.test(raw) ? asId(raw) : null;
  if (id === null) throw badRequest('That is not a valid record id.');
  return id;
}

/** A record id field of a body (a number, or digits as text). */
export function idField(fields: Fields, key: string): number {
  const value = fields[key];
  if (value === undefined || value === null || value === '') throw badRequest(`"${key}" is missing.`);
  const id = asId(value);
  if (id === null) throw badRequest(`"${key}" must be a record id.`);
  return id;
}

/** A list of record ids, at most `max` of them, at least one. */
export function idList(fields: Fields, key: string, max = 1000): number[] {
  const value = fields[key];
  if (
    !Array.isArray(value) ||
    value.length === 0 ||
    value.length > max ||
    !value.every((id) => asId(id) !== null && typeof id === 'number')
  ) {
    throw badRequest(`"${key}" must be a list of record ids.`);
  }
  return value as number[];
}

/** True for a real calendar day written YYYY-MM-DD (never read as an instant). */
export function isCalendarDate(value: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day;
}

/** A calendar date field (YYYY-MM-DD); null when absent or empty. */
export function dateField(fields: Fields, key: string): string | null {
  const value = text(fields, key, { max: 10 });
  if (value === '') return null;
  if (!isCalendarDate(value)) throw badRequest(`"${key}" must be a date (YYYY-MM-DD).`);
  return value;
}

/**
 * A whole-number field between min and max; null when absent or empty. Text must be plain
 * decimal digits: Number() would also read "0x10" as 16 and "1e1" as 10.
 */
export function integerField(fields: Fields, key: string, min: number, max: number): number | null {
  const value = fields[key];
  if (value === undefined || value === null || value === '') return null;
  const number =
    typeof value === 'number'
      ? value
      : typeof value === 'string' && /^-?\d{1,15}$/.test(value.trim())
        ? Number(value)
        : NaN;
  if (!Number.isSafeInteger(number) || number < min || number > max) {
    throw badRequest(`"${key}" must be a whole number from ${min} to ${max}.`);
  }
  return number;
}

/** A nested JSON object field; {} when absent. */
export function objectField(fields: Fields, key: string): Fields {
  const value = fields[key];
  if (value === undefined || value === null) return {};
  if (typeof value !== 'object' || Array.isArray(value)) throw badRequest(`"${key}" must be an object.`);
  return value as Fields;
}

/**
 * Answers a stream of "data: " lines, one JSON event each, then "data: [DONE]". A failure part
 * way through becomes one last event {"error": sentence} (the client's reader ends on it), since
 * the status line has already gone out. Sent through reply.send so the hooks' headers (CORS for
 * the desktop origin) stay on the answer.
 */
export function sendDataStream(reply: FastifyReply, events: Iterable<Fields> | AsyncIterable<Fields>): FastifyReply {
  async function* lines() {
    try {
      for await (const event of events) yield `data: ${JSON.stringify(event)}\n\n`;
    } catch (error) {
      // An ApiError's message is written for the user whatever its status (an AI service that is
      // unreachable or not ready says so); anything else is a fault whose text stays in the log.
      if (!(error instanceof ApiError) || error.status >= 500) reply.log.error({ err: error }, 'stream failed');
      const message = error instanceof ApiError ? error.message : INTERNAL_ERROR;
      yield `data: ${JSON.stringify({ error: message })}\n\n`;
      return;
    }
    yield 'data: [DONE]\n\n';
  }
  return reply
    .type('text/event-stream; charset=utf-8')
    .header('Cache-Control', 'no-cache')
    .header('X-Accel-Buffering', 'no')
    .send(Readable.from(lines()));
}
