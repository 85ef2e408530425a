import { createParser, type EventSourceMessage } from 'eventsource-parser';
import { ApiError } from '../http.js';

export interface ChatMessage {
  role: 'system' | 'user' | 'assistant';
  content: string;
}

export interface AiOptions {
  /**
   * The stand-in's answer when no endpoint is configured, built by the caller from the request's
   * own words. Without it the composer repeats the user's own sentences.
   */
  compose?: (messages: readonly ChatMessage[]) => string;
  /** The caller parses the answer as one JSON object. */
  json?: boolean;
  maxTokens?: number;
  temperature?: number;
  /** Ends the call early, e.g. when the person asking has gone. */
  signal?: AbortSignal;
}

/** Every AI answer of this service comes from here, so all of them fail and fall back alike. */
export interface AiProvider {
  readonly kind: 'endpoint' | 'composer';
  complete(messages: readonly ChatMessage[], options?: AiOptions): Promise<string>;
  /** The answer in parts as they come; a failure part way throws an ApiError with its sentence. */
  stream(messages: readonly ChatMessage[], options?: AiOptions): AsyncIterable<string>;
}

export interface AiSettings {
  /** Base address (the config's aiEndpoint); null for the composer. */
  endpoint: string | null;
  /** Longest silence of the endpoint: before its answer starts and between parts. */
  timeoutMs: number;
}

export function createAiProvider(settings: AiSettings): AiProvider {
  return settings.endpoint === null ? composerProvider : endpointProvider(settings.endpoint, settings.timeoutMs);
}

// ---------------------------------------------------------------------------------------------
// The composer: no model, so nothing is made up. It only rearranges words it was given.

export const STAND_IN_NOTE = '[Stand-in answer from devservice, built from your own words; no AI model is configured.]';

/** At most this many of the user's sentences come back, so a long paste does not echo whole. */
const COMPOSER_SENTENCES = 12;

/** The user's own sentences, in order, each once, then a note that this is not a model's reading. */
export function composeFromMessages(messages: readonly ChatMessage[]): string {
  const seen = new Set<string>();
  const sentences: string[] = [];
  for (const message of messages) {
    if (message.role !== 'user') continue;
    for (const sentence of message.content.split(/(?<=[.!?])\s+|\n+/)) {
      const clean = sentence.replace(/\s+/g, ' ').trim();
      if (!clean || seen.has(clean.toLowerCase())) continue;
      seen.add(clean.toLowerCase());
      sentences.push(clean);
    }
  }
  const body = sentences.slice(0, COMPOSER_SENTENCES).join(' ');
  return body ? `${body} ${STAND_IN_NOTE}` : STAND_IN_NOTE;
}

function composed(messages: readonly ChatMessage[], options: AiOptions): string {
  const answer = (options.compose ?? composeFromMessages)(messages);
  return options.json && !options.compose ? JSON.stringify({ text: answer }) : answer;
}

const composerProvider: AiProvider = {
  kind: 'composer',
  complete: (messages, options = {}) => Promise.resolve(composed(messages, options)),
  async *stream(messages, options = {}) {
    // A few words a part, as a model's stream arrives, so the client's streaming path is the same.
    const words = composed(messages, options).split(/(?<= )/);
    for (let i = 0; i < words.length; i += 6) yield words.slice(i, i + 6).join('');
  },
};

// ---------------------------------------------------------------------------------------------
// An OpenAI-compatible chat-completions endpoint (the local model server, or another).

export const AI_SENTENCES = {
  unreachable: 'The AI service cannot be reached right now. Try again in a moment.',
  notReady: 'The AI model is not loaded yet. Try again once it has finished loading.',
  timeout: 'The AI service took too long to answer. Try again in a moment.',
  refused: 'The AI service could not handle this request.',
  failed: 'The AI service stopped with an error before the answer was finished.',
  cut: 'The AI answer was cut off before it was finished.',
  unreadable: 'The AI service sent an answer that could not be read.',
} as const;

const aiError = (status: number, sentence: string) => new ApiError(status, sentence);

function endpointProvider(base: string, timeoutMs: number): AiProvider {
  const url = `${base}/v1/chat/completions`;

  /**
   * One request with a silence timer the caller re-arms whenever bytes arrive. The upstream's
   * own error text is never passed on or logged: it can quote the prompt, which is chart text.
   */
  async function open(messages: readonly ChatMessage[], options: AiOptions, stream: boolean) {
    const controller = new AbortController();
    let timedOut = false;
    let timer: NodeJS.Timeout | undefined;
    const arm = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        timedOut = true;
        controller.abort();
      }, timeoutMs);
    };
    const onCallerAbort = () => controller.abort();
    options.signal?.addEventListener('abort', onCallerAbort, { once: true });
    const close = () => {
      clearTimeout(timer);
      options.signal?.removeEventListener('abort', onCallerAbort);
      controller.abort();
    };
    const failureOf = (error: unknown): ApiError => {
      if (error instanceof ApiError) return error;
      if (timedOut) return aiError(504, AI_SENTENCES.timeout);
      return stream ? aiError(502, AI_SENTENCES.cut) : aiError(503, AI_SENTENCES.unreachable);
    };
    arm();
    let response: Response;
    try {
      response = await fetch(url, {
        method: 'POST',
        headers: { 'content-type': 'application/json', accept: stream ? 'text/event-stream' : 'application/json' },
        body: JSON.stringify({
          model: 'default',
          messages,
          stream,
          ...(options.json ? { response_format: { type: 'json_object' } } : {}),
          ...(options.maxTokens ? { max_tokens: options.maxTokens } : {}),
          ...(options.temperature !== undefined ? { temperature: options.temperature } : {}),
        }),
        signal: controller.signal,
      });
    } catch (error) {
      close();
      throw timedOut ? failureOf(error) : aiError(503, AI_SENTENCES.unreachable);
    }
    if (!response.ok) {
      close();
      if (response.status === 503) throw aiError(503, AI_SENTENCES.notReady);
      throw aiError(502, AI_SENTENCES.refused);
    }
    return { response, arm, close, failureOf };
  }

  return {
    kind: 'endpoint',

    async complete(messages, options = {}) {
      const { response, close, failureOf } = await open(messages, options, false);
      let body: unknown;
      try {
        body = await response.json();
      } catch (error) {
        const failure = failureOf(error);
        throw failure.status === 504 ? failure : aiError(502, AI_SENTENCES.unreadable);
      } finally {
        close();
      }
      const content = (body as { choices?: { message?: { content?: unknown } }[] })?.choices?.[0]?.message?.content;
      if (typeof content !== 'string') throw aiError(502, AI_SENTENCES.unreadable);
      if (options.json) {
        try {
          JSON.parse(content);
        } catch {
          throw aiError(502, AI_SENTENCES.unreadable);
        }
      }
      return content;
    },

    async *stream(messages, options = {}) {
      const { response, arm, close, failureOf } = await open(messages, options, true);
      const parts: string[] = [];
      // Set inside the parser's callback, which the compiler cannot follow.
      const state: { finished: boolean; failure: ApiError | null } = { finished: false, failure: null };
      const parser = createParser({
        onEvent(event: EventSourceMessage) {
          if (state.finished || state.failure) return;
          if (event.data === '[DONE]') {
            state.finished = true;
            return;
          }
          let chunk: { error?: unknown; choices?: { delta?: { content?: unknown } }[] };
          try {
            chunk = JSON.parse(event.data) as typeof chunk;
          } catch {
            state.failure = aiError(502, AI_SENTENCES.unreadable);
            return;
          }
          if (chunk === null || typeof chunk !== 'object') state.failure = aiError(502, AI_SENTENCES.unreadable);
          else if (chunk.error !== undefined) state.failure = aiError(502, AI_SENTENCES.failed);
          else {
            const content = chunk.choices?.[0]?.delta?.content;
            if (typeof content === 'string' && content !== '') parts.push(content);
          }
        },
      });
      const decoder = new TextDecoder();
      try {
        if (!response.body) throw aiError(502, AI_SENTENCES.unreadable);
        for await (const bytes of response.body) {
          arm();
          parser.feed(decoder.decode(bytes as Uint8Array, { stream: true }));
          while (parts.length > 0) yield parts.shift() as string;
          if (state.failure) throw state.failure;
          if (state.finished) return;
        }
      } catch (error) {
        throw failureOf(error);
      } finally {
        // Also runs when the person asking goes away mid-answer: the model stops generating.
        close();
      }
      // The connection ended without "[DONE]": what arrived is not the whole answer.
      throw aiError(502, AI_SENTENCES.cut);
    },
  };
}

/** Text parts as the client's stream reader takes them, one {"text"} event each, for sendDataStream. */
export async function* textEvents(parts: AsyncIterable<string>): AsyncIterable<{ text: string }> {
  for await (const text of parts) yield { text };
}
