import { describe, expect, it, vi } from 'vitest';
import { newOutboxId, openOutbox, outboxKey, OutboxUnavailable, replayOutcome, type OutboxItem, type OutboxStore } from './outbox';

function memoryStore(): OutboxStore & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return { data, read: (key) => data.get(key) ?? null, write: (key, value) => void data.set(key, value) };
}

const answer = (status: number, body: unknown = {}) =>
  new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });

/** A sender that answers from a script of statuses (or 'network' for no answer), recording what it sent. */
function scripted(script: (number | 'network')[]) {
  const sent: { id: string; key: string }[] = [];
  const send = async (item: OutboxItem) => {
    const next = script.shift() ?? 201;
    sent.push({ id: item.id, key: item.id });
    if (next === 'network') throw new TypeError('Failed to fetch');
    return answer(next, next >= 400 ? { error: `Refused with ${next}.` } : { id: 1 });
  };
  return { send, sent };
}

describe('replayOutcome', () => {
  it.each([
    [200, 'remove'],
    [201, 'remove'],
    [204, 'remove'],
    [400, 'could-not-sync'],
    [404, 'could-not-sync'],
    [409, 'could-not-sync'],
    [422, 'could-not-sync'],
    [401, 'hold-for-sign-in'],
    [403, 'hold-for-sign-in'],
    [408, 'keep'],
    [429, 'keep'],
    [500, 'keep'],
    [503, 'keep'],
    [0, 'keep'],
  ])('status %i → %s', (status, outcome) => {
    expect(replayOutcome(status)).toBe(outcome);
  });
});

describe('outbox', () => {
  it.each([
    [42, 'nuvo_offline_queue:42'],
    ['7', 'nuvo_offline_queue:7'],
    [null, 'nuvo_offline_queue:anon'],
    [undefined, 'nuvo_offline_queue:anon'],
  ])('keeps clinician %s under %s', (id, key) => {
    expect(outboxKey(id)).toBe(key);
  });

  it('keeps each clinician to their own list', () => {
    const store = memoryStore();
    openOutbox(1, { store }).enqueue({ kind: 'hours', url: '/hours/entries', body: { hours: 1 } });
    openOutbox(2, { store }).enqueue({ kind: 'hours', url: '/hours/entries', body: { hours: 2 } });
    expect(
      openOutbox(1, { store })
        .all()
        .map((item) => item.body),
    ).toEqual([{ hours: 1 }]);
    expect(
      openOutbox(2, { store })
        .all()
        .map((item) => item.body),
    ).toEqual([{ hours: 2 }]);
  });

  it('replaces an item queued again with the same id and moves it to the end', () => {
    const outbox = openOutbox(1, { store: memoryStore(), now: () => 5 });
    outbox.enqueue({ id: 'a', kind: 'hours', url: '/x', body: 1 });
    outbox.enqueue({ id: 'b', kind: 'hours', url: '/x', body: 2 });
    outbox.enqueue({ id: 'a', kind: 'hours', url: '/x', body: 3 });
    expect(outbox.all()).toEqual([
      { id: 'b', kind: 'hours', url: '/x', method: 'POST', body: 2, meta: {}, queued_at: 5 },
      { id: 'a', kind: 'hours', url: '/x', method: 'POST', body: 3, meta: {}, queued_at: 5 },
    ]);
  });

  it('makes ids of the fallback shape when there is no UUID generator', () => {
    const saved = globalThis.crypto.randomUUID;
    Object.defineProperty(globalThis.crypto, 'randomUUID', { value: undefined, configurable: true });
    try {
      expect(newOutboxId(36 ** 3)).toMatch(/^q_1000_[0-9a-z]{8}$/);
    } finally {
      Object.defineProperty(globalThis.crypto, 'randomUUID', { value: saved, configurable: true });
    }
  });

  it.each([
    [
      'full',
      {
        read: () => null,
        write: () => {
          throw new DOMException('full', 'QuotaExceededError');
        },
      },
    ],
    ['unavailable', { read: () => null, write: () => undefined }],
  ])('refuses to queue when storage is %s, so the page can say so', (_name, store: OutboxStore) => {
    expect(() => openOutbox(1, { store }).enqueue({ kind: 'hours', url: '/x' })).toThrow(OutboxUnavailable);
  });

  it('reads a damaged list as empty instead of failing', () => {
    const store = memoryStore();
    store.data.set('nuvo_offline_queue:1', '{not json');
    expect(openOutbox(1, { store }).all()).toEqual([]);
  });

  it.each<[string, (number | 'network')[], { flushed: number; remaining: number; failed: number; needsSignIn: boolean; sent: number }]>([
    ['all delivered, in order', [201, 201, 201], { flushed: 3, remaining: 0, failed: 0, needsSignIn: false, sent: 3 }],
    [
      'a server error keeps the item, the rest go on',
      [500, 201, 201],
      { flushed: 2, remaining: 1, failed: 0, needsSignIn: false, sent: 3 },
    ],
    ['408 and 429 are kept', [408, 429, 201], { flushed: 1, remaining: 2, failed: 0, needsSignIn: false, sent: 3 }],
    ['no network stops the replay and keeps everything', ['network'], { flushed: 0, remaining: 3, failed: 0, needsSignIn: false, sent: 1 }],
    ['a 401 keeps the item and the rest until signed in', [201, 401], { flushed: 1, remaining: 2, failed: 0, needsSignIn: true, sent: 2 }],
    ['a 403 keeps the item and the rest until signed in', [403], { flushed: 0, remaining: 3, failed: 0, needsSignIn: true, sent: 1 }],
    ['a content refusal moves to could-not-sync', [422, 201, 400], { flushed: 1, remaining: 0, failed: 2, needsSignIn: false, sent: 3 }],
  ])('%s', async (_name, script, expected) => {
    const { send, sent } = scripted(script);
    const box = openOutbox(1, { store: memoryStore(), offline: () => false, send });
    for (const id of ['a', 'b', 'c']) box.enqueue({ id, kind: 'hours', url: '/hours/entries', body: { id } });
    const { sent: count, ...report } = expected;
    expect(await box.replay()).toEqual(report);
    expect(sent.map((entry) => entry.id)).toEqual(['a', 'b', 'c'].slice(0, count));
  });

  it('sends the item id as the idempotency key on every replay', async () => {
    const calls: { url: string; method: string; key: string | null; body: string }[] = [];
    const fetchMock = vi.fn(async (url: string, init: RequestInit) => {
      calls.push({ url, method: init.method ?? 'GET', key: new Headers(init.headers).get('Idempotency-Key'), body: String(init.body) });
      return calls.length === 1 ? answer(503) : answer(201);
    });
    vi.stubGlobal('fetch', fetchMock);
    try {
      const box = openOutbox(1, { store: memoryStore(), offline: () => false });
      const item = box.enqueue({ kind: 'hours', url: '/hours/entries', body: { hours: 2 } });
      await box.replay();
      await box.replay();
      expect(calls).toEqual([
        { url: '/api/hours/entries', method: 'POST', key: item.id, body: '{"hours":2}' },
        { url: '/api/hours/entries', method: 'POST', key: item.id, body: '{"hours":2}' },
      ]);
      expect(box.all()).toEqual([]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('keeps the service sentence of a refused item, and resends it edited or discards it', async () => {
    const { send, sent } = scripted([422, 201]);
    const box = openOutbox(1, { store: memoryStore(), offline: () => false, send, now: () => 9 });
    box.enqueue({ id: 'a', kind: 'hours', url: '/hours/entries', body: { hours: 30 } });
    await box.replay();
    expect(box.couldNotSync()).toEqual([expect.objectContaining({ id: 'a', failed: { status: 422, error: 'Refused with 422.', at: 9 } })]);
    // A refused item waits for the clinician: a later replay does not send it again.
    await box.replay();
    expect(sent).toHaveLength(1);
    box.resend('a', { hours: 3 });
    expect(box.pending()).toEqual([expect.objectContaining({ id: 'a', body: { hours: 3 } })]);
    await box.replay();
    expect(box.all()).toEqual([]);

    box.enqueue({ id: 'b', kind: 'hours', url: '/x' });
    box.discard('b');
    expect(box.all()).toEqual([]);
  });

  it('does nothing while the device is offline', async () => {
    const { send, sent } = scripted([201]);
    const box = openOutbox(1, { store: memoryStore(), offline: () => true, send });
    box.enqueue({ kind: 'hours', url: '/x' });
    expect(await box.replay()).toEqual({ flushed: 0, remaining: 1, failed: 0, needsSignIn: false });
    expect(sent).toEqual([]);
  });

  it('sends an item once when two triggers replay at the same time', async () => {
    const { send, sent } = scripted([201]);
    const store = memoryStore();
    const box = openOutbox(1, { store, offline: () => false, send });
    box.enqueue({ kind: 'hours', url: '/x' });
    await Promise.all([box.replay(), openOutbox(1, { store, offline: () => false, send }).replay()]);
    expect(sent).toHaveLength(1);
  });

  it('keeps an item queued while a replay is running', async () => {
    const store = memoryStore();
    let box = openOutbox(1, { store });
    box = openOutbox(1, {
      store,
      offline: () => false,
      send: async () => {
        box.enqueue({ id: 'late', kind: 'hours', url: '/x' });
        return answer(201);
      },
    });
    box.enqueue({ id: 'first', kind: 'hours', url: '/x' });
    await box.replay();
    expect(box.all().map((item) => item.id)).toEqual(['late']);
  });
});
