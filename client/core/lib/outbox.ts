/**
 * The offline outbox: service calls made while the device could not reach the service, kept per
 * clinician until they are delivered, and replayed in the order they were made.
 *
 * How a page uses it (hours entries, session notes, expenses):
 *
 *   const outbox = openOutbox(therapist.id);
 *   try { outbox.enqueue({ kind: 'hours', url: '/hours/entries', body, meta }); }
 *   catch { show('Could not save offline. Try again.'); }   // storage full or unavailable
 *
 *   useOutboxReplay(therapist.id, { onFlushed: reloadProfile });   // from ./useOutbox
 *
 * The hook replays when the page opens, when the browser comes back online and on the window
 * event "nuvo:app-resumed", and lists the items the service refused ("could not sync") so the
 * clinician can edit and resend or discard them. Nothing queued leaves the outbox unseen:
 * - delivered (2xx): removed;
 * - session over or access refused (401, 403): kept as they are until the clinician is signed in
 *   again, and the replay stops there;
 * - refused for its content (any other 4xx but 408 and 429): moved to the "could not sync" list
 *   with the service's sentence;
 * - anything else (408, 429, 5xx, no network): kept for the next replay.
 * Every replay sends the item id as the Idempotency-Key header, so an answer lost on the way
 * back does not store the item twice.
 */
import { apiFetch, errorMessage } from '../api';
import { readClinicalText, writeClinicalText } from './clinicalStorage';

export const OUTBOX_PREFIX = 'nuvo_offline_queue';
export const IDEMPOTENCY_HEADER = 'Idempotency-Key';

export type OutboxMethod = 'POST' | 'PUT' | 'PATCH' | 'DELETE';

export interface OutboxFailure {
  status: number;
  /** The service's sentence, shown to the clinician as is. */
  error: string;
  /** Milliseconds. */
  at: number;
}

export interface OutboxItem {
  id: string;
  kind: string;
  /** A service path such as "/hours/entries". */
  url: string;
  method: OutboxMethod;
  body: unknown;
  meta: Record<string, unknown>;
  /** Milliseconds. */
  queued_at: number;
  /** Present once the service refused the item for its content; such items wait for the clinician. */
  failed?: OutboxFailure;
}

export interface NewOutboxItem {
  id?: string;
  kind: string;
  url: string;
  method?: OutboxMethod;
  body?: unknown;
  meta?: Record<string, unknown>;
}

export interface ReplayReport {
  flushed: number;
  remaining: number;
  failed: number;
  /** True when the replay stopped because the session has ended or access was refused. */
  needsSignIn: boolean;
}

/** Where the lists live. `write` throws when the value cannot be kept (full, disabled). */
export interface OutboxStore {
  read(key: string): string | null;
  write(key: string, value: string): void;
}

/** Sends one item; resolves to the answer, rejects when the service cannot be reached. */
export type OutboxSender = (item: OutboxItem) => Promise<Response>;

export class OutboxUnavailable extends Error {
  override name = 'OutboxUnavailable';
}

/** Web storage in a browser; in the desktop window, sealed under the keyring's key (./clinicalStorage). */
export const localOutboxStore: OutboxStore = {
  read: readClinicalText,
  write(key, value) {
    // Unlike the lenient storage helpers, a failed write must surface: the caller has to tell
    // the clinician the entry was not kept.
    writeClinicalText(key, value);
  },
};

export function outboxKey(clinicianId: number | string | null | undefined): string {
  const id = clinicianId === null || clinicianId === undefined || clinicianId === '' ? 'anon' : String(clinicianId);
  return `${OUTBOX_PREFIX}:${id}`;
}

export function newOutboxId(now = Date.now()): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return uuid;
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
  return `q_${now.toString(36)}_${random}`;
}

/** What becomes of an item after an answer with this status (0: no answer at all). */
export type ReplayOutcome = 'remove' | 'keep' | 'hold-for-sign-in' | 'could-not-sync';

export function replayOutcome(status: number): ReplayOutcome {
  if (status >= 200 && status < 300) return 'remove';
  if (status === 401 || status === 403) return 'hold-for-sign-in';
  if (status === 408 || status === 429) return 'keep';
  if (status >= 400 && status < 500) return 'could-not-sync';
  return 'keep';
}

function isItem(value: unknown): value is OutboxItem {
  if (typeof value !== 'object' || value === null) return false;
  const item = value as Record<string, unknown>;
  return typeof item.id === 'string' && typeof item.url === 'string' && typeof item.kind === 'string';
}

const defaultSender: OutboxSender = (item) =>
  apiFetch(item.url, {
    method: item.method,
    headers: { [IDEMPOTENCY_HEADER]: item.id },
    body: item.body === undefined ? undefined : JSON.stringify(item.body),
  });

const isOffline = () => typeof navigator !== 'undefined' && navigator.onLine === false;

/** Replays running now, by key: a second trigger joins the first instead of sending twice. */
const running = new Map<string, Promise<ReplayReport>>();

export interface Outbox {
  readonly key: string;
  /** Everything kept, in order: waiting items and "could not sync" items. */
  all(): OutboxItem[];
  pending(): OutboxItem[];
  couldNotSync(): OutboxItem[];
  /** Keeps the item (replacing one with the same id); throws OutboxUnavailable when it cannot. */
  enqueue(item: NewOutboxItem): OutboxItem;
  /** Puts a "could not sync" item back in line, with an edited body when given. */
  resend(id: string, body?: unknown): void;
  /** Drops an item the clinician chose to discard. */
  discard(id: string): void;
  replay(): Promise<ReplayReport>;
}

export interface OutboxOptions {
  store?: OutboxStore;
  send?: OutboxSender;
  offline?: () => boolean;
  now?: () => number;
}

export function openOutbox(clinicianId: number | string | null | undefined, options: OutboxOptions = {}): Outbox {
  const key = outboxKey(clinicianId);
  const store = options.store ?? localOutboxStore;
  const send = options.send ?? defaultSender;
  const offline = options.offline ?? isOffline;
  const now = options.now ?? Date.now;

  const load = (): OutboxItem[] => {
    const text = store.read(key);
    if (!text) return [];
    try {
      const parsed: unknown = JSON.parse(text);
      return Array.isArray(parsed) ? parsed.filter(isItem) : [];
    } catch {
      return [];
    }
  };
  const save = (items: OutboxItem[]) => {
    try {
      store.write(key, JSON.stringify(items));
    } catch {
      throw new OutboxUnavailable('Could not save offline. Try again.');
    }
  };
  // Read-modify-write per change, so an item queued while a replay runs is not lost.
  const update = (change: (items: OutboxItem[]) => OutboxItem[]) => save(change(load()));

  async function replayNow(): Promise<ReplayReport> {
    const report: ReplayReport = { flushed: 0, remaining: 0, failed: 0, needsSignIn: false };
    for (const item of load().filter((entry) => !entry.failed)) {
      let response: Response;
      try {
        response = await send(item);
      } catch {
        break; // Unreachable: the rest would fail the same way, and order is kept.
      }
      const outcome = replayOutcome(response.status);
      if (outcome === 'remove') {
        update((items) => items.filter((entry) => entry.id !== item.id));
        report.flushed += 1;
      } else if (outcome === 'could-not-sync') {
        const error = await errorMessage(response, 'The service refused this item.');
        const failed: OutboxFailure = { status: response.status, error, at: now() };
        update((items) => items.map((entry) => (entry.id === item.id ? { ...entry, failed } : entry)));
      } else if (outcome === 'hold-for-sign-in') {
        report.needsSignIn = true;
        break;
      }
    }
    const left = load();
    report.failed = left.filter((entry) => entry.failed).length;
    report.remaining = left.length - report.failed;
    return report;
  }

  return {
    key,
    all: load,
    pending: () => load().filter((item) => !item.failed),
    couldNotSync: () => load().filter((item) => item.failed),
    enqueue(input) {
      const item: OutboxItem = {
        id: input.id ?? newOutboxId(now()),
        kind: input.kind,
        url: input.url,
        method: input.method ?? 'POST',
        body: input.body,
        meta: input.meta ?? {},
        queued_at: now(),
      };
      update((items) => [...items.filter((entry) => entry.id !== item.id), item]);
      if (!load().some((entry) => entry.id === item.id)) throw new OutboxUnavailable('Could not save offline. Try again.');
      return item;
    },
    resend(id, body) {
      update((items) =>
        items.map((entry) => {
          if (entry.id !== id) return entry;
          const { failed: _failed, ...rest } = entry;
          return body === undefined ? rest : { ...rest, body };
        }),
      );
    },
    discard(id) {
      update((items) => items.filter((entry) => entry.id !== id));
    },
    replay() {
      const empty = { flushed: 0, remaining: 0, failed: 0, needsSignIn: false };
      if (offline()) {
        const items = load();
        const failed = items.filter((entry) => entry.failed).length;
        return Promise.resolve({ ...empty, failed, remaining: items.length - failed });
      }
      const current = running.get(key);
      if (current) return current;
      const started = replayNow().finally(() => running.delete(key));
      running.set(key, started);
      return started;
    },
  };
}
