import { useCallback, useEffect, useRef, useState } from 'react';
import { STASH_DEBOUNCE_MS } from './note.logic';
import { clearStash, writeStash, type StashData } from './stash.logic';

/**
 * The unsaved-edit stash of the note being edited. It is written a second after the last change
 * and again when the page is hidden or unloaded, so a reload or a crash mid-sentence keeps the
 * words; it is dropped only once the service confirmed a save, or when the clinician discards it.
 */
export function useNoteStash(key: string, note: StashData, edited: boolean, locked: boolean) {
  const [stashOffer, setStashOffer] = useState<{ ts: number; data: StashData } | null>(null);
  const { notes, activeFormat, meta } = note;
  const snapshot = useRef<StashData | null>(null);
  snapshot.current = note;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const dirty = useRef(false);

  const flush = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    if (dirty.current && snapshot.current) writeStash(key, snapshot.current);
    dirty.current = false;
  }, [key]);

  useEffect(() => {
    if (!edited || locked) return;
    dirty.current = true;
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(flush, STASH_DEBOUNCE_MS);
  }, [notes, activeFormat, meta, edited, locked, flush]);

  useEffect(() => {
    window.addEventListener('pagehide', flush);
    window.addEventListener('beforeunload', flush);
    const hidden = () => document.visibilityState === 'hidden' && flush();
    document.addEventListener('visibilitychange', hidden);
    return () => {
      window.removeEventListener('pagehide', flush);
      window.removeEventListener('beforeunload', flush);
      document.removeEventListener('visibilitychange', hidden);
      flush();
    };
  }, [flush]);

  const discard = useCallback(() => {
    clearStash(key);
    setStashOffer(null);
  }, [key]);

  /** After a confirmed save: nothing pending is written, and the stash is gone. */
  const forget = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    dirty.current = false;
    clearStash(key);
    setStashOffer(null);
  }, [key]);

  /** Writes the stash now (an offline save keeps the words even if the tab closes at once). */
  const stashNow = useCallback(() => {
    dirty.current = true;
    flush();
  }, [flush]);

  return { stashOffer, setStashOffer, discard, forget, stashNow };
}
