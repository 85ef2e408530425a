/**
 * Clinical text the client keeps on this computer: editor stashes, note-drafting drafts and the
 * offline outbox. A browser keeps it in web storage as before (the browser's own store). The
 * desktop window's web storage is a plain file in the user's data folder, so there every entry is
 * sealed by the host under a key that lives in the operating system's keyring, and the page works
 * from a copy in memory: reads and writes stay synchronous, and each write is sealed and stored a
 * moment later. With no keyring, new text stays in memory for the run; nothing goes to disk in the
 * clear.
 *
 * At start (`clinicalTextReady`, awaited with the session) the sealed entries are opened into
 * memory and clear entries an older version left are sealed in place. An entry this computer's
 * key cannot open is never dropped: it is moved aside under "nuvo_unreadable:" and reported.
 */
import { isDesktopHost } from '../desktop/host';
import { isSealed, openSealed, SealedEntryUnreadable, sealText } from '../desktop/keyring';
import { readStorage, removeStorage, storageKeysWithPrefix } from './storage';

/** Where entries that could not be opened are kept, under their old key. */
export const UNREADABLE_PREFIX = 'nuvo_unreadable:';

/**
 * Keys whose clear values an older version wrote: editor stashes, the offline outbox, note-drafting
 * drafts and the telehealth room's notes.
 */
const CLINICAL_PREFIXES = [
  'nuvo_stash:',
  'nuvo_offline_queue:',
  'nuvo.workspaceDraft:',
  'nuvo_telehealth_notes:',
  'nuvo_client_message_draft',
];

const memory = new Map<string, string>();
const versions = new Map<string, number>();
const setAside: string[] = [];
const setAsideListeners = new Set<() => void>();
let ready: Promise<void> | null = null;

const sealedHere = () => isDesktopHost();

function storeRaw(key: string, value: string): boolean {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

function putAside(key: string, value: string): void {
  storeRaw(UNREADABLE_PREFIX + key, value);
  removeStorage(key);
  setAside.push(key);
  for (const listener of setAsideListeners) listener();
}

/** Keys of entries moved aside in this run because they could not be opened. */
export function entriesSetAside(): readonly string[] {
  return setAside;
}

export function onEntrySetAside(listener: () => void): () => void {
  setAsideListeners.add(listener);
  return () => setAsideListeners.delete(listener);
}

async function load(): Promise<void> {
  const keys = storageKeysWithPrefix('').filter((key) => !key.startsWith(UNREADABLE_PREFIX));
  for (const key of keys) {
    const value = readStorage(key);
    if (value === null) continue;
    if (isSealed(value)) {
      try {
        const text = await openSealed(value);
        // No keyring this run: the entry stays sealed on disk for a run that has one.
        if (text !== null) memory.set(key, text);
      } catch (error) {
        if (error instanceof SealedEntryUnreadable) putAside(key, value);
      }
    } else if (CLINICAL_PREFIXES.some((prefix) => key.startsWith(prefix))) {
      memory.set(key, value);
      // Sealed in place; without a keyring the old clear entry stays, since removing it would
      // lose the words it holds.
      const sealed = await sealText(value);
      if (sealed !== null) storeRaw(key, sealed);
    }
  }
}

/** Resolves once the desktop window's entries are in memory; at once in a browser. */
export function clinicalTextReady(): Promise<void> {
  if (!sealedHere()) return Promise.resolve();
  ready ??= load();
  return ready;
}

export function readClinicalText(key: string): string | null {
  if (!sealedHere()) return readStorage(key);
  return memory.get(key) ?? null;
}

/**
 * Keeps the text. In a browser a store that refuses (full, disabled) throws, so a caller that must
 * know (the outbox) can say the entry was not kept; `writeClinicalTextLeniently` skips instead.
 */
export function writeClinicalText(key: string, text: string): void {
  if (!sealedHere()) {
    window.localStorage.setItem(key, text);
    return;
  }
  memory.set(key, text);
  const version = (versions.get(key) ?? 0) + 1;
  versions.set(key, version);
  void sealText(text).then((sealed) => {
    // A later write or a removal has overtaken this one.
    if (sealed === null || versions.get(key) !== version) return;
    storeRaw(key, sealed);
  });
}

export function writeClinicalTextLeniently(key: string, text: string): void {
  try {
    writeClinicalText(key, text);
  } catch {
    // Skipped on purpose, like every other lenient storage write.
  }
}

export function removeClinicalText(key: string): void {
  if (sealedHere()) {
    memory.delete(key);
    versions.set(key, (versions.get(key) ?? 0) + 1);
  }
  removeStorage(key);
}

/** Every entry whose key starts with the prefix, in memory and on disk. */
export function removeClinicalTextWithPrefix(prefix: string): void {
  const keys = new Set([...storageKeysWithPrefix(prefix), ...[...memory.keys()].filter((key) => key.startsWith(prefix))]);
  for (const key of keys) removeClinicalText(key);
}

export function readClinicalJson<T>(key: string): T | null {
  const text = readClinicalText(key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return null;
  }
}

/** Tests start each case from an empty computer. */
export function resetClinicalTextForTests(): void {
  memory.clear();
  versions.clear();
  setAside.length = 0;
  ready = null;
}
