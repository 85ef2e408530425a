import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { openOutbox, type Outbox, type OutboxItem, type ReplayReport } from './outbox';

export const APP_RESUMED_EVENT = 'nuvo:app-resumed';

export interface OutboxState {
  outbox: Outbox;
  pending: OutboxItem[];
  couldNotSync: OutboxItem[];
  /** The last replay's report; null before the first. */
  last: ReplayReport | null;
  replay(): Promise<ReplayReport>;
  /** Re-reads the lists after the page queued, resent or discarded something. */
  refresh(): void;
}

/**
 * Replays the clinician's outbox when the page opens, when the browser comes back online and
 * when the app resumes; `onFlushed` runs after any replay that delivered something.
 */
export function useOutboxReplay(
  clinicianId: number | string | null | undefined,
  { onFlushed }: { onFlushed?: (report: ReplayReport) => void } = {},
): OutboxState {
  const outbox = useMemo(() => openOutbox(clinicianId), [clinicianId]);
  const [pending, setPending] = useState<OutboxItem[]>(() => outbox.pending());
  const [couldNotSync, setCouldNotSync] = useState<OutboxItem[]>(() => outbox.couldNotSync());
  const [last, setLast] = useState<ReplayReport | null>(null);
  const flushedRef = useRef(onFlushed);
  flushedRef.current = onFlushed;

  const refresh = useCallback(() => {
    setPending(outbox.pending());
    setCouldNotSync(outbox.couldNotSync());
  }, [outbox]);

  const replay = useCallback(async () => {
    const report = await outbox.replay();
    setLast(report);
    refresh();
    if (report.flushed > 0) flushedRef.current?.(report);
    return report;
  }, [outbox, refresh]);

  useEffect(() => {
    refresh();
    void replay();
    const trigger = () => void replay();
    window.addEventListener('online', trigger);
    window.addEventListener(APP_RESUMED_EVENT, trigger);
    return () => {
      window.removeEventListener('online', trigger);
      window.removeEventListener(APP_RESUMED_EVENT, trigger);
    };
  }, [refresh, replay]);

  return { outbox, pending, couldNotSync, last, replay, refresh };
}
