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
export function installHttpConventions(app: FastifyInstance): void {
  // Clients often send "Content-Type: application/json" on a DELETE or POST with no body;
  // Fastify's stock parser refuses that with a 400, which would break such calls.
  const parseJson = app.getDefaultJsonParser('error', 'error');
  app.removeContentTypeParser('application/json');
  app.addContentTypeParser('application/json', { parseAs: 'string' }, (request, body, done) => {
    const text = typeof body === 'string' ? body : body.toString('utf8');
    if (text.trim() === '') return done(null, undefined);
    parseJson(request, text, (error, value) => {
      if (error) done(new ApiError(400, 'The request body is not valid JSON.'), undefined);
      else done(null, value);
    });
  });

  app.setErrorHandler((error: FastifyError | ApiError, request: FastifyRequest, reply: FastifyReply) => {
    if (error instanceof ApiError) {
      if (error.status >= 500) request.log.error({ err: error }, 'request failed');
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
