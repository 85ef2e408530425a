import { translate } from '../i18n';
import { errorMessage, readBody, RequestError } from './errors';
import { apiFetch, clientFetch } from './request';

export interface JsonOptions {
  /** The sentence shown when the service cannot be reached, or refuses without one. English; translated here. */
  fallback: string;
  /** The sentence for a refusal without the service's own, when it differs; "{status}" is filled in. */
  refused?: string;
  signal?: AbortSignal;
  /** The portal's pages call as the signed-in client (its token and active chart); others as the clinician. */
  realm?: 'clinician' | 'client';
}

const isAbort = (error: unknown) => error instanceof DOMException && error.name === 'AbortError';

/** A refusal as the error to throw: the service's sentence (else the caller's), the status and the parsed body. */
export async function refusal(response: Response, fallback: string): Promise<RequestError> {
  const sentence = await errorMessage(response, translate(fallback, { status: response.status }));
  return new RequestError(sentence, response.status, await readBody(response));
}

/**
 * A call that must succeed (the clinician's unless `realm` says otherwise): every refusal throws a RequestError (see `refusal`); a
 * network failure throws one with status 0 and the fallback. A cancelled call throws its
 * AbortError unchanged. The request layer's own rules (headers, refresh and retry) apply as for
 * any call.
 */
export async function request(path: string, init: RequestInit, { fallback, refused, signal, realm }: JsonOptions): Promise<Response> {
  let response: Response;
  const send = realm === 'client' ? clientFetch : apiFetch;
  try {
    response = await send(path, signal ? { ...init, signal } : init);
  } catch (error) {
    if (isAbort(error) || error instanceof RequestError) throw error;
    throw new RequestError(translate(fallback), 0, null);
  }
  if (!response.ok) throw await refusal(response, refused ?? fallback);
  return response;
}

/** GET and read the answer (JSON when it parses, else its text, else null). */
export async function getJson<T>(path: string, options: JsonOptions): Promise<T> {
  return (await readBody(await request(path, {}, options))) as T;
}

/** Sends `body` as JSON with `method` and reads the answer the same way. */
export async function sendJson<T>(
  method: 'POST' | 'PUT' | 'PATCH' | 'DELETE',
  path: string,
  body: unknown,
  options: JsonOptions,
): Promise<T> {
  const init: RequestInit = body === undefined ? { method } : { method, body: JSON.stringify(body) };
  return (await readBody(await request(path, init, options))) as T;
}
