/**
 * Reader for streamed AI replies: lines beginning "data:" that carry JSON. Chunks may end in
 * the middle of a line, so the unfinished tail waits for the next chunk. One rule for bad
 * lines: a line that is not JSON is skipped; a JSON "error" ends the stream with that message.
 */
export class StreamError extends Error {
  override name = 'StreamError';
}

export interface DataStreamOptions {
  /** Each parsed "data: " object, in order. */
  onEvent?: (event: Record<string, unknown>) => void;
  /** The text so far, after each "text" part is appended. */
  onText?: (textSoFar: string) => void;
  signal?: AbortSignal;
}

const DONE = '[DONE]';

function handleLine(line: string, state: { text: string }, options: DataStreamOptions): void {
  const trimmed = line.replace(/\r$/, '');
  // The space after the colon is optional in event streams; both forms reach us.
  if (!trimmed.startsWith('data:')) return;
  const payload = trimmed.slice(5).trim();
  if (payload === '' || payload === DONE) return;
  let event: unknown;
  try {
    event = JSON.parse(payload);
  } catch {
    return;
  }
  if (event === null || typeof event !== 'object' || Array.isArray(event)) return;
  const fields = event as Record<string, unknown>;
  if (typeof fields.error === 'string' && fields.error !== '') throw new StreamError(fields.error);
  options.onEvent?.(fields);
  if (typeof fields.text === 'string' && fields.text !== '') {
    state.text += fields.text;
    options.onText?.(state.text);
  }
}

/** Reads the whole body and returns the appended "text" parts. */
export async function readDataStream(response: Response, options: DataStreamOptions = {}): Promise<string> {
  const state = { text: '' };
  const body = response.body;
  if (!body) {
    for (const line of (await response.text()).split('\n')) handleLine(line, state, options);
    return state.text;
  }
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let pending = '';
  try {
    for (;;) {
      if (options.signal?.aborted) throw new DOMException('The stream was stopped.', 'AbortError');
      const { done, value } = await reader.read();
      pending += done ? decoder.decode() : decoder.decode(value, { stream: true });
      const lines = pending.split('\n');
      pending = done ? '' : (lines.pop() ?? '');
      for (const line of lines) handleLine(line, state, options);
      if (done) break;
    }
  } finally {
    reader.releaseLock();
  }
  return state.text;
}
