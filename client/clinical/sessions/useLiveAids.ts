import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { fetchCompletion, fetchRiskScan } from './api';
import { COMPLETE_DEBOUNCE_MS, SCAN_DEBOUNCE_MS, shouldComplete, shouldScan } from './note.logic';
import type { RiskHit } from './types';

/**
 * The live risk scan: two seconds after the last change, when the text is long enough and its
 * content differs from the text last scanned. A newer scan aborts the older one, and an answer
 * for text that has since changed is dropped.
 */
export function useRiskScan(text: string, patientId: number, enabled: boolean) {
  const [risks, setRisks] = useState<RiskHit[]>([]);
  const [scanning, setScanning] = useState(false);
  const [dismissed, setDismissed] = useState<ReadonlySet<string>>(new Set());
  const lastScanned = useRef<string | null>(null);
  const current = useRef(text);
  const inFlight = useRef<AbortController | null>(null);
  current.current = text;

  useEffect(() => {
    if (!enabled) return;
    const timer = setTimeout(() => {
      if (!shouldScan(text, lastScanned.current)) return;
      inFlight.current?.abort();
      const controller = new AbortController();
      inFlight.current = controller;
      setScanning(true);
      fetchRiskScan({ text, patient_id: patientId }, controller.signal)
        .then((found) => {
          if (controller.signal.aborted || current.current !== text) return;
          lastScanned.current = text;
          if (found) setRisks(found);
        })
        .catch(() => undefined)
        .finally(() => {
          if (inFlight.current === controller) {
            inFlight.current = null;
            setScanning(false);
          }
        });
    }, SCAN_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [text, patientId, enabled]);

  useEffect(() => () => inFlight.current?.abort(), []);

  const dismiss = useCallback((id: string) => setDismissed((set) => new Set(set).add(id)), []);
  // The same list while nothing changed, so the panel showing it is not redrawn per keystroke.
  const shown = useMemo(() => (enabled ? risks.filter((risk) => !dismissed.has(risk.id)) : []), [enabled, risks, dismissed]);
  return { risks: shown, scanning: enabled && scanning, dismiss };
}

export interface Ghost {
  field: string;
  forText: string;
  suggestion: string;
}

/**
 * Ghost-text completion for one field at a time: asked 450 ms after the last change, only with
 * the caret at the very end, shown only while the text and caret are still as they were.
 */
export function useGhostText(enabled: boolean) {
  const [ghost, setGhost] = useState<Ghost | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const inFlight = useRef<AbortController | null>(null);
  const latest = useRef<{ field: string; text: string } | null>(null);

  const cancel = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    inFlight.current?.abort();
    inFlight.current = null;
    setGhost(null);
  }, []);

  const changed = useCallback(
    (field: string, fieldLabel: string, element: HTMLTextAreaElement) => {
      cancel();
      const text = element.value;
      latest.current = { field, text };
      if (!enabled) return;
      timer.current = setTimeout(() => {
        if (!shouldComplete(text, { start: element.selectionStart, end: element.selectionEnd })) return;
        const controller = new AbortController();
        inFlight.current = controller;
        fetchCompletion({ textBefore: text, fieldLabel }, controller.signal)
          .then((suggestion) => {
            const still = latest.current?.field === field && latest.current.text === text && element.value === text;
            const atEnd = element.selectionStart === text.length && element.selectionEnd === text.length;
            if (!controller.signal.aborted && still && atEnd && suggestion) setGhost({ field, forText: text, suggestion });
          })
          .catch(() => undefined);
      }, COMPLETE_DEBOUNCE_MS);
    },
    [cancel, enabled],
  );

  useEffect(() => () => cancel(), [cancel]);
  return { ghost, changed, cancel };
}
