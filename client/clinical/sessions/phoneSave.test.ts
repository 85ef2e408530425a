import { beforeEach, describe, expect, it, vi } from 'vitest';
import { openOutbox, type OutboxStore } from '../../core/lib/outbox';

/** The service as the phone sees it: one note table with idempotency keys, and a switchable network. */
const service = vi.hoisted(() => ({
  online: true,
  loseNextAnswer: false,
  notes: new Map<number, Record<string, unknown>>(),
  keys: new Map<string, number>(),
  calls: [] as { method: string; path: string; key: string | null }[],
}));

vi.mock('../../core/api', async (original) => {
  const actual = await original<typeof import('../../core/api')>();
  return {
    ...actual,
    apiFetch: async (path: string, init: RequestInit = {}) => {
      const method = init.method ?? 'GET';
      const key = new Headers(init.headers).get('Idempotency-Key');
      service.calls.push({ method, path, key });
      if (!service.online) throw new TypeError('Failed to fetch');
      const body = JSON.parse(String(init.body ?? '{}')) as Record<string, unknown>;
      if (body.subjective === 'refuse') return new Response(JSON.stringify({ error: '"note_format" is not valid.' }), { status: 400 });
      let id = key ? service.keys.get(key) : undefined;
      const replayed = id !== undefined && method === 'POST';
      if (!replayed) {
        id = method === 'POST' ? service.notes.size + 1 : Number(path.split('/').at(-1));
        service.notes.set(id, { ...service.notes.get(id), ...body, id });
        if (key) service.keys.set(key, id);
      }
      const answer = new Response(JSON.stringify(service.notes.get(id!)), {
        status: 200,
        headers: replayed ? { 'Idempotent-Replayed': 'true' } : {},
      });
      if (service.loseNextAnswer) {
        service.loseNextAnswer = false;
        throw new TypeError('Failed to fetch');
      }
      return answer;
    },
  };
});

const { savePhoneDraft, noteSender } = await import('./phoneSave');

function memoryStore(): OutboxStore {
  const data = new Map<string, string>();
  return { read: (key) => data.get(key) ?? null, write: (key, value) => void data.set(key, value) };
}

beforeEach(() => {
  service.online = true;
  service.loseNextAnswer = false;
  service.notes.clear();
  service.keys.clear();
  service.calls.length = 0;
});

const draft = (subjective: string) => ({ note_format: 'SOAP', subjective });
const base = { patientId: 4, sessionId: null, stashKey: 'nuvo_stash:1:session-note:4:new' };

describe('saving a draft from the phone', () => {
  it('saves online with its key and leaves nothing queued', async () => {
    const outbox = openOutbox(1, { store: memoryStore(), send: noteSender, offline: () => false });
    const result = await savePhoneDraft({ ...base, outbox, key: 'k-1', payload: draft('Online words.') });
    expect(result).toMatchObject({ kind: 'saved', record: { id: 1, subjective: 'Online words.' } });
    expect(service.calls).toEqual([{ method: 'POST', path: '/patients/4/sessions', key: 'k-1' }]);
    expect(outbox.all()).toEqual([]);
  });

  it('queues a save that cannot reach the service and delivers it once, even when the first answer was lost', async () => {
    const outbox = openOutbox(1, { store: memoryStore(), send: noteSender, offline: () => false });
    service.loseNextAnswer = true;
    expect(await savePhoneDraft({ ...base, outbox, key: 'k-2', payload: draft('Typed on the train.') })).toEqual({ kind: 'queued' });
    expect(outbox.pending()).toEqual([
      expect.objectContaining({
        id: 'k-2',
        kind: 'session_note',
        url: '/patients/4/sessions',
        method: 'POST',
        body: draft('Typed on the train.'),
        meta: { patientId: 4, sessionId: null, isNew: true, stashKey: base.stashKey },
      }),
    ]);
    await outbox.replay();
    await outbox.replay();
    expect(outbox.all()).toEqual([]);
    expect([...service.notes.values()]).toEqual([{ ...draft('Typed on the train.'), id: 1 }]);
  });

  it('writes later words onto the note a queued copy already created, instead of a second note', async () => {
    const outbox = openOutbox(1, { store: memoryStore(), send: noteSender, offline: () => false });
    service.online = false;
    await savePhoneDraft({ ...base, outbox, key: 'k-3', payload: draft('First words.') });
    service.online = true;
    await outbox.replay();
    const result = await savePhoneDraft({ ...base, outbox, key: 'k-3', payload: draft('First words, and more.') });
    expect(result).toMatchObject({ kind: 'saved', record: { id: 1, subjective: 'First words, and more.' } });
    expect(service.notes.size).toBe(1);
  });

  it.each([
    [
      'a refusal is shown and nothing is queued',
      { subjective: 'refuse' },
      { store: memoryStore() },
      { kind: 'error', message: '"note_format" is not valid.' },
    ],
    [
      'storage that cannot keep the item says so',
      draft('x'),
      {
        store: {
          read: () => null,
          write: () => {
            throw new Error('full');
          },
        },
        offline: true,
      },
      { kind: 'error', message: 'Could not save offline. Try again.' },
    ],
  ] as const)('%s', async (_label, payload, options, expected) => {
    const outbox = openOutbox(1, { store: options.store, send: noteSender, offline: () => 'offline' in options });
    if ('offline' in options) service.online = false;
    const spy = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(!('offline' in options));
    expect(await savePhoneDraft({ ...base, outbox, key: 'k-4', payload: { ...payload } })).toEqual(expected);
    spy.mockRestore();
    expect(outbox.all()).toEqual([]);
  });
});
