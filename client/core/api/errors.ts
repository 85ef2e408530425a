import { translate } from '../i18n';

/**
 * The sentence to show for a failed answer: the service's "error", else "message", else
 * "reason", else a plain-text body, else the caller's fallback. Reads a copy, so the caller
 * can still read the body itself.
 */
export async function errorMessage(response: Response, fallback: string): Promise<string> {
  let text: string;
  try {
    text = await response.clone().text();
  } catch {
    return fallback;
  }
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return plainTextSentence(text) ?? fallback;
  }
  if (parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed)) {
    const fields = parsed as Record<string, unknown>;
    for (const key of ['error', 'message', 'reason']) {
      const value = fields[key];
      if (typeof value === 'string' && value.trim() !== '') return value;
      if (typeof value === 'number' || typeof value === 'boolean') return String(value);
    }
  }
  return fallback;
}

// A proxy or gateway in the way answers with a whole HTML page; that is not a sentence to show.
const MAX_PLAIN_TEXT = 300;

function plainTextSentence(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '' || trimmed.startsWith('<') || trimmed.length > MAX_PLAIN_TEXT) return null;
  return trimmed;
}

/** The body as JSON when it parses, else its text, else null. Reads a copy. */
export async function readBody(response: Response): Promise<unknown> {
  try {
    const text = await response.clone().text();
    if (text === '') return null;
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  } catch {
    return null;
  }
}

/**
 * A refused call: every refusal through the JSON helpers, and a refused DELETE through any call.
 * Callers that act on the refusal (a record under retention answers 423 with details) read
 * `status` and `body`; status 0 means the service could not be reached.
 */
export class RequestError extends Error {
  override name = 'RequestError';
  constructor(
    message: string,
    readonly status: number,
    readonly body: unknown,
  ) {
    super(message);
  }
}

/** Reads a JSON body as `readBody` does; one that does not parse (or is not an object) counts as empty. */
export async function jsonObject(response: Response): Promise<Record<string, unknown>> {
  const parsed = await readBody(response);
  return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
}

/** A failed call's sentence: the service's own, which the error already carries, else the fallback phrase. */
export const failureText = (error: unknown, fallback: string): string =>
  error instanceof Error && error.message ? error.message : translate(fallback);
