// @vitest-environment node
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { stampServiceWorker } from './nuvo-plugins';

const ORIGIN = 'nuvo://localhost';
const COMMIT = 'abc123def456';
const CACHE = `nuvo-${COMMIT}`;
const source = stampServiceWorker(readFileSync(fileURLToPath(new URL('../public/sw.js', import.meta.url)), 'utf8'), COMMIT);

interface FakeRequest {
  url: string;
  method: string;
  mode: string;
}

type Key = string | FakeRequest;
const keyOf = (key: Key) => new URL(typeof key === 'string' ? key : key.url, ORIGIN).href;

class FakeCache {
  readonly entries = new Map<string, Response>();
  async put(key: Key, response: Response) {
    this.entries.set(keyOf(key), response);
  }
  async match(key: Key) {
    return this.entries.get(keyOf(key))?.clone();
  }
  async addAll(keys: string[]) {
    for (const key of keys) this.entries.set(keyOf(key), new Response(`precached ${key}`));
  }
}

class FakeCaches {
  readonly stores = new Map<string, FakeCache>();
  async open(name: string) {
    let cache = this.stores.get(name);
    if (!cache) this.stores.set(name, (cache = new FakeCache()));
    return cache;
  }
  async keys() {
    return [...this.stores.keys()];
  }
  async delete(name: string) {
    return this.stores.delete(name);
  }
}

type Listener = (event: unknown) => void;

function bootWorker() {
  const listeners = new Map<string, Listener>();
  const caches = new FakeCaches();
  const fetch = vi.fn<(request: FakeRequest, init?: RequestInit) => Promise<Response>>();
  const order: string[] = [];
  const self = {
    location: new URL(`${ORIGIN}/sw.js`),
    addEventListener: (type: string, listener: Listener) => listeners.set(type, listener),
    skipWaiting: vi.fn(async () => void order.push('skipWaiting')),
    clients: { claim: vi.fn(async () => void order.push('claim')) },
  };
  new Function('self', 'caches', 'fetch', source)(self, caches, fetch);

  /** Runs an extendable event and waits for everything it asked to wait for. */
  async function dispatch(type: string, extra: object = {}) {
    const pending: Promise<unknown>[] = [];
    let responded: Promise<Response> | undefined;
    const event = {
      ...extra,
      waitUntil: (promise: Promise<unknown>) => void pending.push(promise),
      respondWith: (promise: Promise<Response>) => void (responded = promise),
    };
    listeners.get(type)!(event);
    const response = responded ? await responded.catch((error: unknown) => error) : undefined;
    // waitUntil may be called while the response settles; drain until stable.
    for (let done = 0; done < pending.length; done++) await pending[done];
    return response;
  }

  return { self, caches, fetch, order, dispatch };
}

const request = (path: string, mode = 'cors', method = 'GET'): FakeRequest => ({
  url: `${ORIGIN}${path}`,
  method,
  mode,
});

describe('service worker', () => {
  let worker: ReturnType<typeof bootWorker>;
  beforeEach(() => {
    worker = bootWorker();
  });

  it('install precaches the manifest and icon, then skips waiting', async () => {
    await worker.dispatch('install');
    const cache = worker.caches.stores.get(CACHE)!;
    expect([...cache.entries.keys()]).toEqual([`${ORIGIN}/manifest.json`, `${ORIGIN}/favicon.svg`]);
    expect(worker.self.skipWaiting).toHaveBeenCalledOnce();
  });

  it('activate deletes every other cache, then claims the clients', async () => {
    for (const name of ['nuvo-oldbuild', CACHE, 'something-else']) await worker.caches.open(name);
    const deleteSpy = vi.spyOn(worker.caches, 'delete').mockImplementation(async (name) => {
      worker.order.push(`delete ${name}`);
      return worker.caches.stores.delete(name);
    });
    await worker.dispatch('activate');
    expect(await worker.caches.keys()).toEqual([CACHE]);
    expect(deleteSpy).toHaveBeenCalledTimes(2);
    expect(worker.order.at(-1)).toBe('claim');
  });

  type Case = {
    name: string;
    req: FakeRequest;
    network: 'ok' | 'offline' | 'not-found';
    cachedBefore?: Record<string, string>;
    intercepted: boolean;
    answer?: string | 'error';
    storedAs?: string;
  };

  const cases: Case[] = [
    { name: '/api paths are not intercepted', req: request('/api/auth/me'), network: 'ok', intercepted: false },
    { name: '/api prefix without a slash is not intercepted', req: request('/api'), network: 'ok', intercepted: false },
    { name: 'the worker script itself is not intercepted', req: request('/sw.js'), network: 'ok', intercepted: false },
    { name: 'non-GET requests are left to the network', req: request('/assets/a.js', 'cors', 'POST'), network: 'ok', intercepted: false },
    {
      name: 'navigation online is stored as the shell',
      req: request('/dashboard', 'navigate'),
      network: 'ok',
      intercepted: true,
      answer: 'network /dashboard',
      storedAs: '/index.html',
    },
    {
      name: 'navigation answered 404 is not stored',
      req: request('/nope', 'navigate'),
      network: 'not-found',
      intercepted: true,
      answer: 'network /nope',
    },
    {
      name: 'navigation offline answers the cached shell',
      req: request('/patients/7', 'navigate'),
      network: 'offline',
      cachedBefore: { '/index.html': 'cached shell' },
      intercepted: true,
      answer: 'cached shell',
    },
    {
      name: 'navigation offline without a shell fails',
      req: request('/patients/7', 'navigate'),
      network: 'offline',
      intercepted: true,
      answer: 'error',
    },
    {
      name: 'script asset online is stored',
      req: request('/assets/index-AbC123.js'),
      network: 'ok',
      intercepted: true,
      answer: 'network /assets/index-AbC123.js',
      storedAs: '/assets/index-AbC123.js',
    },
    {
      name: 'font asset online is stored',
      req: request('/assets/inter-X1.woff2'),
      network: 'ok',
      intercepted: true,
      answer: 'network /assets/inter-X1.woff2',
      storedAs: '/assets/inter-X1.woff2',
    },
    {
      name: 'JSON online is fetched but not stored',
      req: request('/build.json'),
      network: 'ok',
      intercepted: true,
      answer: 'network /build.json',
    },
    {
      name: 'asset answered 404 is not stored',
      req: request('/assets/gone.js'),
      network: 'not-found',
      intercepted: true,
      answer: 'network /assets/gone.js',
    },
    {
      name: 'asset offline answers the cached copy',
      req: request('/assets/app.css'),
      network: 'offline',
      cachedBefore: { '/assets/app.css': 'cached css' },
      intercepted: true,
      answer: 'cached css',
    },
    { name: 'asset offline without a copy fails', req: request('/assets/app.css'), network: 'offline', intercepted: true, answer: 'error' },
  ];

  it.each(cases)('$name', async ({ req, network, cachedBefore, intercepted, answer, storedAs }) => {
    const cache = await worker.caches.open(CACHE);
    for (const [path, body] of Object.entries(cachedBefore ?? {})) await cache.put(path, new Response(body));
    const before = new Set(cache.entries.keys());

    worker.fetch.mockImplementation(async (r) => {
      if (network === 'offline') throw new TypeError('Failed to fetch');
      const path = new URL(r.url).pathname;
      return new Response(`network ${path}`, { status: network === 'ok' ? 200 : 404 });
    });

    const response = await worker.dispatch('fetch', { request: req });

    if (!intercepted) {
      expect(response).toBeUndefined();
      expect(worker.fetch).not.toHaveBeenCalled();
      expect(cache.entries.size).toBe(before.size);
      return;
    }
    expect(worker.fetch).toHaveBeenCalledWith(req, { cache: 'no-store' });
    if (answer === 'error') {
      expect(response).toBeInstanceOf(TypeError);
    } else {
      expect(response).toBeInstanceOf(Response);
      expect(await (response as Response).text()).toBe(answer);
    }
    const added = [...cache.entries.keys()].filter((key) => !before.has(key));
    expect(added).toEqual(storedAs ? [`${ORIGIN}${storedAs}`] : []);
    if (storedAs) {
      // The page's body and the cached copy must both stay readable.
      expect(await (await cache.match(storedAs))!.text()).toBe(answer);
    }
  });
});
