import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage, type LanguageCode } from '../../core/i18n';
import { StreamError, readDataStream } from '../../core/lib/dataStream';
import { enterDesktopHost, installFakeService, json, withCleanPlatform, type RecordedCall } from '../../core/testing/fakeService';
import {
  forgetSidecarReadiness,
  isNetworkFailure,
  offlineChat,
  offlineRouteFetch,
  offlineStreamFetch,
  sidecarReady,
  SIDECAR_ORIGIN,
} from './sidecar';

withCleanPlatform();
beforeEach(() => forgetSidecarReadiness());
afterEach(() => vi.unstubAllGlobals());

const answer = (content: string) =>
  json({ choices: [{ message: { role: 'assistant', content } }], usage: { prompt_tokens: 9, completion_tokens: 4 } });
const sidecarCalls = (calls: RecordedCall[]) =>
  calls.filter((call) => call.url.startsWith(SIDECAR_ORIGIN)).map((call) => `${call.method} ${call.path}`);

describe('isNetworkFailure', () => {
  it.each<[string, unknown, boolean]>([
    ['a TypeError whatever its text', new TypeError('Something odd'), true],
    ['Chromium', new Error('Failed to fetch'), true],
    ['WebKit', new Error('Load failed'), true],
    ['Node', new Error('connect ECONNREFUSED 127.0.0.1:443'), true],
    ['upper case', new Error('NETWORK request failed'), true],
    ['a plain string', 'The Internet connection appears to be offline.', true],
    ['a service refusal', new Error('Session expired'), false],
    ['a timeout', new DOMException('The operation timed out.', 'TimeoutError'), false],
    ['nothing', undefined, false],
  ])('%s', (_label, error, expected) => {
    expect(isNetworkFailure(error)).toBe(expected);
  });
});

describe('offlineChat', () => {
  beforeEach(() => enterDesktopHost());

  it.each<[string, string, Record<string, unknown>, string]>([
    ['a message of spaces', '   ', {}, 'Enter a message first.'],
    ['a server that is not running', 'Hi', { 'GET /health': new TypeError('Failed to fetch') }, 'Offline AI is not running yet.'],
    ['a health call that fails', 'Hi', { 'GET /health': json({}, 500) }, 'Offline AI is not running yet.'],
    [
      'no model chosen yet',
      'Hi',
      { 'GET /health': json({ model_loaded: false }), 'GET /nuvo/status': json({ reason: 'needs_selection', requires_selection: false }) },
      'Choose an offline AI option first, then keep Nuvo open while it downloads.',
    ],
    [
      'a health body that is not JSON, and no status',
      'Hi',
      { 'GET /health': new Response('ok'), 'GET /nuvo/status': new TypeError('Failed to fetch') },
      'Offline AI is still setting up. Keep Nuvo open while online until setup finishes, then try again.',
    ],
    [
      'a model that is not loaded yet when the chat arrives',
      'Hi',
      { 'GET /health': json({ model_loaded: true }), 'POST /v1/chat/completions': json({ detail: 'not loaded' }, 503) },
      'Offline AI is still setting up. Keep Nuvo open while online until setup finishes, then try again.',
    ],
    [
      'a chat that fails otherwise',
      'Hi',
      { 'GET /health': json({ model_loaded: true }), 'POST /v1/chat/completions': json({ detail: 'boom' }, 500) },
      'Offline AI could not answer yet.',
    ],
  ])('fails with a fixed sentence for %s', async (_label, message, script, sentence) => {
    const service = installFakeService(script as never);
    await expect(offlineChat(message, [])).rejects.toThrow(sentence);
    if (message.trim() === '') expect(service.calls).toEqual([]);
  });

  it('refuses outside the desktop window without calling anything', async () => {
    delete window.__NUVO__;
    const service = installFakeService({});
    await expect(offlineChat('Hi')).rejects.toThrow('Desktop offline chat is only available in the Nuvo desktop app.');
    expect(service.calls).toEqual([]);
  });

  it('sends the prompt, the last eight panel turns cut short, and the message; answers the trimmed text', async () => {
    const service = installFakeService({
      'GET /health': json({ model_loaded: true }),
      'POST /v1/chat/completions': answer('  A grounding exercise.\n'),
    });
    const conversation = [
      { role: 'system', content: 'ignored' },
      ...Array.from({ length: 9 }, (_, i) => ({ role: i % 2 ? 'assistant' : 'user', content: `turn ${i}` })),
      { role: 'tool', content: 'ignored' },
      { role: 'user', content: 'x'.repeat(2500) },
    ];
    const text = await offlineChat('  Suggest a grounding exercise ', conversation, { label: 'Session note', surface: 'notes' });
    expect(text).toBe('A grounding exercise.');
    const [chat] = service.callsTo('POST', '/v1/chat/completions');
    const body = chat!.body as { model: string; temperature: number; max_tokens: number; messages: { role: string; content: string }[] };
    expect(chat!.headers.get('Authorization')).toBeNull();
    expect(body).toMatchObject({ model: 'nuvo-local', temperature: 0.4, max_tokens: 700 });
    expect(body).not.toHaveProperty('stream');
    expect(body.messages[0]!.content).toContain('Current app surface: Session note.');
    expect(body.messages.slice(1, -1).map((m) => m.content)).toEqual([
      ...['turn 2', 'turn 3', 'turn 4', 'turn 5', 'turn 6', 'turn 7', 'turn 8'],
      'x'.repeat(2000),
    ]);
    expect(body.messages.at(-1)).toEqual({ role: 'user', content: 'Suggest a grounding exercise' });
  });
});

describe('sidecarReady', () => {
  it('answers false outside the desktop window, and caches its answer (failures too) for 15 seconds', async () => {
    const service = installFakeService({ 'GET /health': [new TypeError('Failed to fetch'), json({ model_loaded: true })] });
    expect(await sidecarReady()).toBe(false);
    expect(service.calls).toEqual([]);

    enterDesktopHost();
    let now = 1_000_000;
    expect(await sidecarReady(() => now)).toBe(false);
    now += 14_999;
    expect(await sidecarReady(() => now)).toBe(false);
    now += 1;
    expect(await sidecarReady(() => now)).toBe(true);
    expect(service.callsTo('GET', '/health')).toHaveLength(2);
  });
});

const post = (body: unknown): RequestInit => ({ method: 'POST', body: JSON.stringify(body) });

describe('offlineRouteFetch', () => {
  const offlineScript = (extra: Record<string, unknown> = {}) => ({
    'POST /ai/risk-scan': new TypeError('Failed to fetch'),
    'GET /health': json({ model_loaded: true }),
    'POST /v1/chat/completions': answer('{"risk":true,"severity":"moderate","concerns":["self-harm"]}'),
    ...extra,
  });

  it('answers a table call locally after a network failure, in JSON mode for the risk scan', async () => {
    enterDesktopHost();
    const service = installFakeService(offlineScript() as never);
    const response = await offlineRouteFetch(
      '/ai/risk-scan?draft=1',
      post({ text: 'She said she wants to hurt herself', patient_id: 'p-3' }),
    );
    expect(response.status).toBe(200);
    expect(response.headers.get('Content-Type')).toBe('application/json');
    expect(await response.json()).toEqual({ risk: true, severity: 'moderate', concerns: ['self-harm'] });
    expect(service.callsTo('POST', '/v1/chat/completions')[0]!.body).toMatchObject({
      model: 'nuvo-local',
      temperature: 0.5,
      max_tokens: 400,
      stream: false,
      nuvo_kind: 'risk_scan',
      response_format: { type: 'json_object' },
    });
  });

  it.each<[string, { host: boolean; method?: string; path?: string; script: Record<string, unknown> }, number | string]>([
    ['outside the desktop window the service answers', { host: false, script: { 'POST /ai/risk-scan': json({ risks: [] }) } }, 200],
    ['a read of a table path goes to the service', { host: true, method: 'GET', script: { 'GET /ai/risk-scan': json({}, 404) } }, 404],
    [
      'a path outside the table goes to the service',
      { host: true, path: '/ai/summary', script: { 'POST /ai/summary': new TypeError('Failed to fetch') } },
      'Failed to fetch',
    ],
    [
      'an HTTP error of the service is its answer',
      { host: true, script: { 'POST /ai/risk-scan': json({ error: 'Scan failed.' }, 500) } },
      500,
    ],
    [
      'an error that is not a network failure is rethrown',
      { host: true, script: { 'POST /ai/risk-scan': new Error('Session expired') } },
      'Session expired',
    ],
    [
      'a network failure with no model ready is rethrown',
      { host: true, script: { 'POST /ai/risk-scan': new TypeError('Failed to fetch'), 'GET /health': json({ model_loaded: false }) } },
      'Failed to fetch',
    ],
    [
      'a model not loaded yet',
      { host: true, script: offlineScript({ 'POST /v1/chat/completions': json({}, 503) }) },
      'Offline AI is still starting. Keep Nuvo open and try again in a moment.',
    ],
    [
      'another failure of the local model',
      { host: true, script: offlineScript({ 'POST /v1/chat/completions': json({}, 500) }) },
      'Offline AI error (500).',
    ],
  ])('%s', async (_label, { host, method = 'POST', path = '/ai/risk-scan', script }, outcome) => {
    if (host) enterDesktopHost();
    const service = installFakeService(script as never);
    const call = offlineRouteFetch(path, { method, ...(method === 'POST' ? { body: JSON.stringify({ text: 'x' }) } : {}) });
    if (typeof outcome === 'number') expect((await call).status).toBe(outcome);
    else await expect(call).rejects.toThrow(outcome);
    if (!host || method !== 'POST' || typeof outcome === 'number') expect(sidecarCalls(service.calls)).toEqual([]);
  });

  it('skips the service when the web view says it is offline', async () => {
    enterDesktopHost();
    vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const service = installFakeService({ 'POST /v1/chat/completions': answer('Try naming five things you can see.') });
    const response = await offlineRouteFetch(
      '/notebook/notes/n-2/chat',
      post({ question: 'Grounding ideas?', messages: [], scope: 'note' }),
    );
    expect(await response.json()).toEqual({ answer: 'Try naming five things you can see.' });
    expect(service.calls.map((call) => call.path)).toEqual(['/v1/chat/completions']);
    expect(service.calls[0]!.body).toMatchObject({ nuvo_kind: 'notebook', max_tokens: 800 });
    expect(service.calls[0]!.body).not.toHaveProperty('response_format');
  });
});

function sidecarStream(chunks: string[], status = 200): Response {
  const encoder = new TextEncoder();
  return new Response(
    new ReadableStream({
      start(controller) {
        for (const chunk of chunks) controller.enqueue(encoder.encode(chunk));
        controller.close();
      },
    }),
    { status, headers: { 'Content-Type': 'text/event-stream' } },
  );
}

const delta = (content: string) => `data: ${JSON.stringify({ choices: [{ delta: { content } }] })}\n\n`;

describe('offlineStreamFetch', () => {
  async function events(response: Response) {
    const seen: Record<string, unknown>[] = [];
    const text = await readDataStream(response, { onEvent: (event) => seen.push(event) });
    return { text, seen };
  }

  function offline(sidecar: Response | Error) {
    enterDesktopHost();
    return installFakeService({ 'POST /ai/chat': new TypeError('Failed to fetch'), 'POST /v1/chat/completions': sidecar } as never);
  }

  it('re-frames a well-formed stream, even with an event split across chunks', async () => {
    const whole = delta('Breathe ') + delta('slowly.');
    const service = offline(
      sidecarStream([`data: {"choices":[{"delta":{"role":"assistant"}}]}\n\n`, whole.slice(0, 30), whole.slice(30), 'data: [DONE]\n\n']),
    );
    const response = await offlineStreamFetch(
      '/ai/chat',
      post({ message: 'Help me calm down', messages: Array.from({ length: 10 }, (_, i) => ({ role: 'user', content: `m${i}` })) }),
    );
    expect(response.status).toBe(200);
    expect(response.headers.get('Content-Type')).toBe('text/event-stream');
    expect(await events(response)).toEqual({ text: 'Breathe slowly.', seen: [{ text: 'Breathe ' }, { text: 'slowly.' }, { done: true }] });
    const body = service.callsTo('POST', '/v1/chat/completions')[0]!.body as { messages: { content: string }[] };
    expect(body).toMatchObject({ model: 'nuvo-local', temperature: 0.5, max_tokens: 800, stream: true });
    expect(body.messages.map((m) => m.content).slice(1)).toEqual(['m2', 'm3', 'm4', 'm5', 'm6', 'm7', 'm8', 'm9', 'Help me calm down']);
  });

  it('ends a stream cut without [DONE] with the done event', async () => {
    offline(sidecarStream([delta('Partial'), 'data: {"choices":[{"del']));
    expect((await events(await offlineStreamFetch('/ai/chat', post({ text: 'Hi' })))).seen).toEqual([{ text: 'Partial' }, { done: true }]);
  });

  it.each<[LanguageCode, string]>([
    ['en', 'Offline AI could not answer yet.'],
    ['es', 'La IA sin conexión aún no pudo responder.'],
  ])(
    'turns an error event of the local server into an error the reader reports, not a finished answer (%s)',
    async (language, sentence) => {
      offline(
        sidecarStream([
          delta('Half'),
          'data: {"error":{"message":"decode failed","type":"server_error"},"detail":"decode failed"}\n\n',
          'data: [DONE]\n\n',
        ]),
      );
      await changeLanguage(language);
      try {
        const response = await offlineStreamFetch('/ai/chat', post({ message: 'Hi' }));
        await expect(readDataStream(response)).rejects.toEqual(new StreamError(sentence));
      } finally {
        await changeLanguage('en');
      }
    },
  );

  it.each<[string, Response | Error, unknown]>([
    ['a model not loaded yet', json({ detail: 'not loaded' }, 503), { error: 'OFFLINE_UNAVAILABLE' }],
    ['a server that cannot be reached', new TypeError('Failed to fetch'), 'Failed to fetch'],
  ])('after a network failure, %s', async (_label, sidecar, outcome) => {
    offline(sidecar);
    const call = offlineStreamFetch('/ai/chat', post({ message: 'Hi' }));
    if (typeof outcome === 'string') await expect(call).rejects.toThrow(outcome);
    else {
      const response = await call;
      expect(response.status).toBe(503);
      expect(await response.json()).toEqual(outcome);
    }
  });

  it('answers 503 without calling the local server when there is no text', async () => {
    const service = offline(answer('unused'));
    const response = await offlineStreamFetch('/ai/chat', post({ messages: [] }));
    expect(response.status).toBe(503);
    expect(sidecarCalls(service.calls)).toEqual([]);
  });

  it('returns the service stream, and its errors, when the service answers', async () => {
    enterDesktopHost();
    const service = installFakeService({ 'POST /ai/chat': [json({ error: 'Rate limited.' }, 429), new Error('Session expired')] });
    expect((await offlineStreamFetch('/ai/chat', post({ message: 'Hi' }))).status).toBe(429);
    await expect(offlineStreamFetch('/ai/chat', post({ message: 'Hi' }))).rejects.toThrow('Session expired');
    expect(sidecarCalls(service.calls)).toEqual([]);
  });
});
