import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { startFakeModelServer } from '../ai/testing.js';
import { bearerFor, bearerOf, makeClinician, testConfig } from '../testing.js';
import { ASSISTANT_DEFAULTS } from './assistant.js';

let app: FastifyInstance;
let me: Record<string, string>;
beforeEach(async () => {
  app = buildServer(testConfig({ demo: true }));
  me = await bearerFor(app, 'associate@demo.nuvo.test');
});
afterEach(() => app.close());

const settings = async () => (await app.inject({ method: 'GET', url: '/api/settings', headers: me })).json();
const put = (payload: object) => app.inject({ method: 'PUT', url: '/api/auth/me', headers: me, payload });

describe('assistant settings', () => {
  it('reads the defaults and the account stage before anything is saved', async () => {
    expect(await settings()).toEqual({
      ...ASSISTANT_DEFAULTS,
      credential_type: 'associate',
      referral_code: expect.stringMatching(/^NUVO-[A-Z2-9]{6}$/),
    });
  });

  it('saves the assistant fields through the profile call, tidied', async () => {
    const saved = await put({
      assistant_tone: '  warm and direct ',
      assistant_orientation: 'cbt',
      assistant_verbosity: 'concise',
      assistant_memory: 'Sees couples on Thursdays.\n',
      note_protection_mode: 'lock',
      assistant_permissions: ['documents', 'history', 'documents'],
      auto_send_overdue: true,
      auto_mbc_enabled: false,
    });
    expect(saved.statusCode).toBe(200);
    expect(saved.json().therapist.first_name).toBe('Amir');
    expect(await settings()).toMatchObject({
      assistant_tone: 'warm and direct',
      assistant_orientation: 'cbt',
      assistant_verbosity: 'concise',
      assistant_memory: 'Sees couples on Thursdays.',
      note_protection_mode: 'lock',
      assistant_permissions: ['history', 'documents'],
      auto_send_overdue: true,
      auto_mbc_enabled: false,
    });
    // An emptied tone goes back to the default rather than leaving the assistant without one.
    await put({ assistant_tone: '   ' });
    expect((await settings()).assistant_tone).toBe(ASSISTANT_DEFAULTS.assistant_tone);
  });

  it.each([
    [{ assistant_orientation: 'jungian' }, 'Choose an orientation from the list.'],
    [{ assistant_verbosity: 'long' }, 'Choose a level of detail from the list.'],
    [{ note_protection_mode: 'on' }, 'Choose a note protection mode from the list.'],
    [{ assistant_permissions: ['history', 'billing'] }, 'Choose what the assistant may read from the list.'],
    [{ auto_send_overdue: 'yes' }, '"Auto-send overdue assessments" must be on or off.'],
    [{ assistant_tone: 'x'.repeat(201) }, 'The tone must be text of at most 200 characters.'],
    [{ assistant_memory: 42 }, 'What Nuvo should remember must be at most 4000 characters.'],
  ])('refuses %j with a sentence and stores none of the body', async (bad, sentence) => {
    const refused = await put({ assistant_verbosity: 'detailed', first_name: 'Changed', ...bad });
    expect(refused.statusCode).toBe(400);
    expect(refused.json().error).toBe(sentence);
    expect((await settings()).assistant_verbosity).toBe('balanced');
    const record = await app.inject({ method: 'GET', url: '/api/auth/me', headers: me });
    expect(JSON.stringify(record.json())).not.toContain('Changed');
  });

  it('keeps the account stage out of reach of the general settings call', async () => {
    const post = (key: string, value: unknown) =>
      app.inject({ method: 'POST', url: '/api/settings', headers: me, payload: { key, value } });
    expect((await post('credential_type', 'licensed')).json().error).toBe(
      'The account stage changes through support review.',
    );
    expect((await post('assistant_verbosity', 'loud')).statusCode).toBe(400);
    expect((await post('assistant_verbosity', 'detailed')).statusCode).toBe(200);
    expect(await settings()).toMatchObject({ credential_type: 'associate', assistant_verbosity: 'detailed' });
  });
});

it('gives the assistant the clinician’s tone, orientation, detail, protection and standing instructions', async () => {
  const model = await startFakeModelServer();
  const withModel = buildServer(testConfig({ aiEndpoint: model.url }));
  try {
    const headers = bearerOf(withModel, makeClinician(withModel.db));
    const system = async () => {
      model.scenario = { kind: 'stream', parts: ['Noted.'] };
      model.requests.length = 0;
      await withModel.inject({
        method: 'POST',
        url: '/api/agent/chat',
        headers,
        payload: { message: 'Sleep tips?', pageContext: { label: 'Dashboard' } },
      });
      const messages = model.requests[0]?.body.messages as { role: string; content: string }[];
      return messages.find((m) => m.role === 'system')?.content ?? '';
    };
    expect(await system()).toContain('Tone: calm, clinical, and collaborative. Clinical orientation: integrative.');
    await withModel.inject({
      method: 'PUT',
      url: '/api/auth/me',
      headers,
      payload: {
        assistant_tone: 'warm and direct',
        assistant_verbosity: 'concise',
        note_protection_mode: 'lock',
        assistant_memory: 'I see couples on Thursdays.',
      },
    });
    const after = await system();
    expect(after).toContain('Tone: warm and direct.');
    expect(after).toContain('Level of detail: concise.');
    expect(after).toContain('Never change text the clinician wrote');
    expect(after).toContain('The clinician asked you to remember: I see couples on Thursdays.');
  } finally {
    await withModel.close();
    await model.close();
  }
});
