import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { ApiError } from '../http.js';
import { chartOverviewTask } from './prompts.js';
import {
  AI_SENTENCES,
  type ChatMessage,
  composeFromMessages,
  createAiProvider,
  STAND_IN_NOTE,
  type AiProvider,
} from './provider.js';
import { type FakeModelServer, type Scenario, startFakeModelServer } from './testing.js';

const ask: ChatMessage[] = [
  { role: 'system', content: 'Summarise.' },
  { role: 'user', content: 'Slept badly. Walked twice.' },
];

async function collect(provider: AiProvider, messages = ask): Promise<{ parts: string[]; error: ApiError | null }> {
  const parts: string[] = [];
  try {
    for await (const part of provider.stream(messages)) parts.push(part);
  } catch (error) {
    if (!(error instanceof ApiError)) throw error;
    return { parts, error };
  }
  return { parts, error: null };
}

describe('the endpoint provider against an OpenAI-compatible server', () => {
  let fake: FakeModelServer;
  let provider: AiProvider;
  // Generous, so a loaded machine is not mistaken for a silent server; short only where silence is the case.
  const within = (scenario: Scenario) =>
    createAiProvider({ endpoint: fake.url, timeoutMs: scenario.kind === 'silent' ? 300 : 10_000 });
  beforeEach(async () => {
    fake = await startFakeModelServer();
    provider = within({ kind: 'stream', parts: [] });
  });
  afterEach(() => fake.close());

  it.each<[string, Scenario, string[], { status: number; sentence: string } | null]>([
    ['a whole answer', { kind: 'stream', parts: ['Sleep ', 'is ', 'poor.'] }, ['Sleep ', 'is ', 'poor.'], null],
    [
      'an error event part way',
      { kind: 'error-mid-stream', parts: ['Sleep ', 'is '] },
      ['Sleep '],
      { status: 502, sentence: AI_SENTENCES.failed },
    ],
    [
      'a connection cut before [DONE]',
      { kind: 'cut', parts: ['Sleep ', 'is '] },
      ['Sleep '],
      { status: 502, sentence: AI_SENTENCES.cut },
    ],
    [
      'a model not loaded yet',
      { kind: 'refuse', status: 503, message: 'The local model is not loaded yet.' },
      [],
      { status: 503, sentence: AI_SENTENCES.notReady },
    ],
    [
      'a refused request, without passing on its text',
      { kind: 'refuse', status: 400, message: 'the conversation is too long for the local model' },
      [],
      { status: 502, sentence: AI_SENTENCES.refused },
    ],
    ['silence past the timeout', { kind: 'silent' }, [], { status: 504, sentence: AI_SENTENCES.timeout }],
  ])('streams %s', async (_case, scenario, parts, failure) => {
    fake.scenario = scenario;
    const result = await collect(within(scenario));
    expect(result.parts).toEqual(parts);
    expect(result.error && { status: result.error.status, sentence: result.error.message }).toEqual(failure);
  });

  it('asks for a streamed chat completion with the messages and options given', async () => {
    fake.scenario = { kind: 'stream', parts: ['{}'] };
    for await (const part of provider.stream(ask, { json: true, maxTokens: 200, temperature: 0 })) void part;
    expect(fake.requests).toEqual([
      {
        path: '/v1/chat/completions',
        body: expect.objectContaining({
          messages: ask,
          stream: true,
          response_format: { type: 'json_object' },
          max_tokens: 200,
          temperature: 0,
        }),
      },
    ]);
  });

  it('stops the upstream answer when the caller stops reading', async () => {
    fake.scenario = { kind: 'stream', parts: Array.from({ length: 200 }, (_, i) => `word${i} `) };
    for await (const part of provider.stream(ask)) {
      expect(part).toBe('word0 ');
      break;
    }
    await fake.closedEarly();
  });

  it.each<[string, Scenario, boolean, string | ApiError]>([
    ['a plain answer', { kind: 'complete', content: 'Sleep is poor.' }, false, 'Sleep is poor.'],
    ['a JSON answer', { kind: 'complete', content: '{"mood":"low"}' }, true, '{"mood":"low"}'],
    [
      'a JSON answer that is not JSON',
      { kind: 'complete', content: 'Mood: low' },
      true,
      new ApiError(502, AI_SENTENCES.unreadable),
    ],
    [
      'a model not loaded yet',
      { kind: 'refuse', status: 503, message: 'not loaded' },
      false,
      new ApiError(503, AI_SENTENCES.notReady),
    ],
    ['silence past the timeout', { kind: 'silent' }, false, new ApiError(504, AI_SENTENCES.timeout)],
  ])('completes %s', async (_case, scenario, json, expected) => {
    fake.scenario = scenario;
    const result = within(scenario).complete(ask, { json });
    if (expected instanceof ApiError) await expect(result).rejects.toMatchObject(expected);
    else await expect(result).resolves.toBe(expected);
    expect(fake.requests[0]?.body.stream).toBe(false);
  });
});

it('says the AI service cannot be reached when nothing listens at the endpoint', async () => {
  const server = createServer();
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = (server.address() as AddressInfo).port;
  await new Promise((resolve) => server.close(resolve));
  const provider = createAiProvider({ endpoint: `http://127.0.0.1:${port}`, timeoutMs: 2000 });
  const result = await collect(provider);
  expect(result.error).toMatchObject({ status: 503, message: AI_SENTENCES.unreachable });
  await expect(provider.complete(ask)).rejects.toMatchObject({ status: 503, message: AI_SENTENCES.unreachable });
});

/** Every run of digits in the text. */
const numbersIn = (text: string) => new Set(text.match(/\d+/g) ?? []);

describe('the composer', () => {
  const composer = createAiProvider({ endpoint: null, timeoutMs: 1000 });

  const chats: [string, ChatMessage[]][] = [
    ['the user sentences', ask],
    [
      'a note with scores and dates, repeated and with a system prompt of its own numbers',
      [
        { role: 'system', content: 'Answer in 3 sentences with 2 headings, score out of 27.' },
        { role: 'user', content: 'PHQ-9 was 14 on 2026-03-02.\nPHQ-9 was 14 on 2026-03-02.\nShe is sleeping 5 hours.' },
        { role: 'assistant', content: 'Risk level 4 of 5.' },
      ],
    ],
    ['nothing to build from', [{ role: 'system', content: 'Write 10 sentences.' }]],
  ];

  it.each(chats)('answers %s the same way every time, adding no number of its own', async (_case, messages) => {
    const first = await collect(composer, messages);
    const second = await collect(composer, messages);
    expect(first.error).toBeNull();
    expect(second.parts).toEqual(first.parts);
    const text = first.parts.join('');
    expect(text).toBe(await composer.complete(messages));
    expect(text.endsWith(STAND_IN_NOTE)).toBe(true);
    const given = numbersIn(
      messages
        .filter((m) => m.role === 'user')
        .map((m) => m.content)
        .join(' '),
    );
    for (const number of numbersIn(text)) expect(given, `${number} in "${text}"`).toContain(number);
  });

  it('keeps the user’s sentences in order, each once', () => {
    expect(composeFromMessages(chats[1]![1])).toBe(
      `PHQ-9 was 14 on 2026-03-02. She is sleeping 5 hours. ${STAND_IN_NOTE}`,
    );
  });

  it('answers JSON when asked, as an object around the same text', async () => {
    expect(JSON.parse(await composer.complete(ask, { json: true }))).toEqual({ text: composeFromMessages(ask) });
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>[]]>([
    ['an empty chart', {}, []],
    [
      'a chart with sessions',
      {
        display_name: 'Mara Quinn',
        presenting_concerns: 'Panic attacks since March.',
        diagnoses: 'F41.0 Panic disorder',
      },
      [
        {
          session_date: '2026-11-30',
          assessment: 'GAD-7 of 12, down from 15.',
          plan: 'Interoceptive exposure twice weekly.',
        },
        { session_date: '2026-11-16', assessment: 'GAD-7 of 15.' },
      ],
    ],
  ])('builds the chart overview of %s only from facts the model would be given', (_case, record, sessions) => {
    const task = chartOverviewTask(record, sessions);
    const text = task.compose();
    expect(task.compose()).toBe(text);
    const given = numbersIn(task.messages.map((m) => m.content).join('\n'));
    for (const number of numbersIn(text)) expect(given, `${number} in "${text}"`).toContain(number);
  });
});
