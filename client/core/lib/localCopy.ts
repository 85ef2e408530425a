import { isDesktopHost } from '../desktop/host';
import { readClinicalJson, removeClinicalText, writeClinicalText } from './clinicalStorage';

/**
 * A drawing that could not reach the service, kept on this device until it does. Inside the
 * desktop host it goes where the note stash goes (a "nuvo_stash:" key of the clinical store, sealed
 * under the keyring's key with the other unsaved clinical text); in a browser tab it goes to IndexedDB,
 * which holds a canvas with pictures that web storage's few megabytes would not. Like every
 * storage here, a store that cannot be read or written counts as empty and never fails a save.
 */

export const LOCAL_COPY_TTL_MS = 48 * 60 * 60 * 1000;

export interface LocalCopy<T> {
  savedAt: number;
  data: T;
}

export const localCopyKey = (
  surface: 'canvas' | 'genogram' | 'ecomap',
  clinicianId: number | string | null | undefined,
  patientId: number | string,
) => `nuvo_stash:${clinicianId ?? 'anon'}:${surface}:${patientId}`;

const DB_NAME = 'nuvo_local_copies';
const STORE = 'copies';

const inWebStorage = () => isDesktopHost() || typeof indexedDB === 'undefined';

function openDb(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DB_NAME, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function inDb<T>(mode: IDBTransactionMode, act: (store: IDBObjectStore) => IDBRequest): Promise<T | undefined> {
  const db = await openDb();
  try {
    return await new Promise<T | undefined>((resolve, reject) => {
      const tx = db.transaction(STORE, mode);
      const request = act(tx.objectStore(STORE));
      tx.oncomplete = () => resolve(request.result as T | undefined);
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error);
    });
  } finally {
    db.close();
  }
}

export async function keepLocalCopy<T>(key: string, data: T, now = Date.now()): Promise<void> {
  const copy: LocalCopy<T> = { savedAt: now, data };
  if (inWebStorage()) {
    writeClinicalText(key, JSON.stringify(copy));
    return;
  }
  try {
    await inDb('readwrite', (store) => store.put(copy, key));
  } catch {
    // Storage that cannot be written counts as empty: the drawing is still on screen.
  }
}

/** The copy kept for this key, when young enough; an old or damaged one is deleted. */
export async function readLocalCopy<T>(key: string, now = Date.now()): Promise<LocalCopy<T> | null> {
  let copy: LocalCopy<T> | null | undefined;
  if (inWebStorage()) copy = readClinicalJson<LocalCopy<T>>(key);
  else {
    try {
      copy = await inDb<LocalCopy<T>>('readonly', (store) => store.get(key));
    } catch {
      copy = null;
    }
  }
  if (!copy) return null;
  if (typeof copy.savedAt !== 'number' || now - copy.savedAt > LOCAL_COPY_TTL_MS || copy.data === undefined) {
    await dropLocalCopy(key);
    return null;
  }
  return copy;
}

export async function dropLocalCopy(key: string): Promise<void> {
  if (inWebStorage()) {
    removeClinicalText(key);
    return;
  }
  try {
    await inDb('readwrite', (store) => store.delete(key));
  } catch {
    // Nothing to remove from a store that cannot be opened.
  }
}
