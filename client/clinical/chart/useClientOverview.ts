import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useRef, useState } from 'react';
import { translate } from '../../core/i18n';
import type { PatientRecord } from '../patients';
import { chartKeys, saveOverview, streamOverview, type ChartData } from './api';
import { overviewSignature, shouldGenerateOverview } from './chart.logic';
import type { SessionRecord } from '../sessions';

/**
 * Keeps the chart's AI overview fresh: generates and stores one when the chart content changed
 * since the stored one was made. A failed attempt is remembered by its signature and not retried
 * until the chart changes again (or the clinician presses Refresh).
 */
export function useClientOverview(record: PatientRecord, sessions: SessionRecord[]) {
  const queryClient = useQueryClient();
  const [draft, setDraft] = useState<string | null>(null);
  const [running, setRunning] = useState(false);
  /** Why the last attempt wrote nothing, in the service's words; cleared when another starts. */
  const [error, setError] = useState<string | null>(null);
  const attempted = useRef<string | null>(null);
  const current = useRef<AbortController | null>(null);

  const run = useCallback(
    async (persist: boolean) => {
      current.current?.abort();
      const controller = new AbortController();
      current.current = controller;
      const signature = overviewSignature(record, sessions);
      setRunning(true);
      setError(null);
      setDraft('');
      try {
        const text = await streamOverview(record, sessions, setDraft, controller.signal);
        if (controller.signal.aborted) return;
        if (text.trim() === '') {
          // Nothing usable: the stored overview (if any) stays as it was.
          setDraft(null);
          return;
        }
        if (!persist) {
          setDraft(text.trim());
          return;
        }
        const saved = await saveOverview(record, text, signature);
        queryClient.setQueryData<ChartData>(chartKeys.chart(record.id), (old) => (old ? { ...old, record: saved } : old));
        setDraft(null);
      } catch (failure) {
        if (!controller.signal.aborted) {
          setDraft(null);
          setError(failure instanceof Error && failure.message ? failure.message : translate('The overview could not be written.'));
        }
      } finally {
        if (current.current === controller) {
          current.current = null;
          setRunning(false);
        }
      }
    },
    [queryClient, record, sessions],
  );

  useEffect(() => {
    const signature = shouldGenerateOverview({ record, sessions, running, attempted: attempted.current });
    if (!signature) return;
    attempted.current = signature;
    void run(true);
  }, [record, sessions, running, run]);

  useEffect(
    () => () => {
      // Leaving mid-stream: stop, and let a later visit try the same content again.
      if (current.current) {
        current.current.abort();
        current.current = null;
        attempted.current = null;
      }
    },
    [],
  );

  const refresh = useCallback(() => void run(false), [run]);
  const text = draft ?? (typeof record.client_overview === 'string' ? record.client_overview : '');
  return { text, running, error, refresh };
}
