import { useCallback, useSyncExternalStore } from 'react';
import { readStorage, writeStorage } from '../lib/storage';

export type ConsoleMode = 'admin' | 'clinician';

export const CONSOLE_MODE_KEY = 'nuvo.practiceAdminMode';
export const CONSOLE_MODE_EVENT = 'nuvo:practice-admin-mode-changed';

type ClinicianId = number | string | null | undefined;

const hasId = (id: ClinicianId) => id !== null && id !== undefined && String(id) !== '';

export function consoleModeKey(id: ClinicianId): string {
  return hasId(id) ? `${CONSOLE_MODE_KEY}.${String(id)}` : CONSOLE_MODE_KEY;
}

/**
 * The stored mode of one clinician. Older versions kept one mode for everybody under the plain
 * key; an "admin" there is carried over to the clinician's own key the first time it is read.
 */
export function readConsoleMode(id: ClinicianId): ConsoleMode {
  const key = consoleModeKey(id);
  let value = readStorage(key);
  if (value === null && key !== CONSOLE_MODE_KEY && readStorage(CONSOLE_MODE_KEY) === 'admin') {
    writeStorage(key, 'admin');
    value = 'admin';
  }
  return value === 'admin' ? 'admin' : 'clinician';
}

export function storeConsoleMode(id: ClinicianId, mode: ConsoleMode): void {
  writeStorage(consoleModeKey(id), mode);
  window.dispatchEvent(new CustomEvent(CONSOLE_MODE_EVENT, { detail: { mode } }));
}

function subscribe(onChange: () => void): () => void {
  window.addEventListener(CONSOLE_MODE_EVENT, onChange);
  // Another window of the same profile switching the mode.
  window.addEventListener('storage', onChange);
  return () => {
    window.removeEventListener(CONSOLE_MODE_EVENT, onChange);
    window.removeEventListener('storage', onChange);
  };
}

/** The clinician's console mode, following every change of it. */
export function useConsoleMode(id: ClinicianId): [ConsoleMode, (mode: ConsoleMode) => void] {
  const mode = useSyncExternalStore(
    subscribe,
    () => readConsoleMode(id),
    () => 'clinician' as const,
  );
  const set = useCallback((next: ConsoleMode) => storeConsoleMode(id, next), [id]);
  return [mode, set];
}
