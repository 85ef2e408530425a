/**
 * Web storage that never throws. Private browsing, a full quota or a disabled store make the
 * browser throw on plain access; here a failed read counts as empty and a failed write is
 * skipped, so no operation fails because of storage.
 */
type Area = 'local' | 'session';

function area(which: Area): Storage | null {
  try {
    return which === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}

export function readStorage(key: string, which: Area = 'local'): string | null {
  try {
    return area(which)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStorage(key: string, value: string, which: Area = 'local'): void {
  try {
    area(which)?.setItem(key, value);
  } catch {
    // Skipped on purpose: see above.
  }
}

export function removeStorage(key: string, which: Area = 'local'): void {
  try {
    area(which)?.removeItem(key);
  } catch {
    // Skipped on purpose: see above.
  }
}

/** Every key that starts with the prefix; none when the store cannot be read. */
export function storageKeysWithPrefix(prefix: string, which: Area = 'local'): string[] {
  try {
    const store = area(which);
    if (!store) return [];
    const keys: string[] = [];
    for (let i = 0; i < store.length; i += 1) {
      const key = store.key(i);
      if (key !== null && key.startsWith(prefix)) keys.push(key);
    }
    return keys;
  } catch {
    return [];
  }
}

/** JSON read; anything absent or unparsable is null. */
export function readStorageJson<T>(key: string, which: Area = 'local'): T | null {
  const text = readStorage(key, which);
  if (text === null) return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return null;
  }
}
