import { readClinicalJson, removeClinicalText, writeClinicalTextLeniently } from '../../core/lib/clinicalStorage';
import type { AllNotes, NoteFormat, NoteMeta } from './note.logic';

/** Unsaved edits live this long; older ones are deleted when read. */
export const STASH_TTL_MS = 48 * 60 * 60 * 1000;

export interface StashData {
  notes: Partial<AllNotes>;
  activeFormat: NoteFormat;
  meta: Partial<NoteMeta>;
}

interface Stored {
  ts: number;
  data: StashData;
}

export function stashKey(
  surface: 'session-note-desktop' | 'session-note',
  clinicianId: number | string | null | undefined,
  patientId: number | string,
  sessionId: number | string | null | undefined,
): string {
  return `nuvo_stash:${clinicianId ?? 'anon'}:${surface}:${patientId}:${sessionId ?? 'new'}`;
}

export function writeStash(key: string, data: StashData, now = Date.now()): void {
  writeClinicalTextLeniently(key, JSON.stringify({ ts: now, data } satisfies Stored));
}

const hasNotes = (data: StashData | undefined) =>
  Boolean(
    data?.notes &&
    Object.values(data.notes).some((sections) => sections && Object.values(sections).some((t) => typeof t === 'string' && t.trim())),
  );

/** A stash worth offering back: young enough and holding words. Stale or damaged ones are deleted. */
export function readStash(key: string, now = Date.now()): Stored | null {
  const stored = readClinicalJson<Stored>(key);
  if (!stored) return null;
  if (typeof stored.ts !== 'number' || now - stored.ts > STASH_TTL_MS || !hasNotes(stored.data)) {
    removeClinicalText(key);
    return null;
  }
  return stored;
}

export const clearStash = (key: string) => removeClinicalText(key);
