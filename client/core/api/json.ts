import { translate } from '../i18n';
import { errorMessage, readBody, RequestError } from './errors';
import { apiFetch } from './request';

export interface JsonOptions {
  /** The sentence shown when the service gives none, or cannot be reached. English; translated here. */
  fallback: string;
  signal?: AbortSignal;
}

const isAbort = (error: unknown) => error instanceof DOMException && error.name === 'AbortError';

/**
 * A clinician call that must succeed: every refusal throws a RequestError carrying the status,
 * the parsed body and the sentence to show (the service's, else the fallback); a network failure
 * throws one with status 0 and the fallback. A cancelled call throws its AbortError unchanged.
 */
export async function request(path: string, init: RequestInit, { fallback, signal }: JsonOptions): Promise<Response> {
  let response: Response;
  try {
    response = await apiFetch(path, signal ? { ...init, signal } : init);
  } catch (error) {
    if (isAbort(error) || error instanceof RequestError) throw error;
    throw new RequestError(translate(fallback), 0, null);
  }
  if (!response.ok) throw new RequestError(await errorMessage(response, translate(fallback)), response.status, await readBody(response));
  return response;
}

/** GET and read the answer (JSON when it parses, else its text, else null). */
export async function getJson<T>(path: string, options: JsonOptions): Promise<T> {
  return (await readBody(await request(path, {}, options))) as T;
}

/** Sends `body` as JSON with `method` and reads the answer the same way. */
export async function sendJson<T>(method: 'POST' | 'PUT' | 'PATCH' | 'DELETE', path: string, body: unknown, options: JsonOptions): Promise<T> {
  const init: RequestInit = body === undefined ? { method } : { method, body: JSON.stringify(body) };
  return (await readBody(await request(path, init, options))) as T;
}
