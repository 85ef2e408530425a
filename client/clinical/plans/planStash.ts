import { useEffect, useRef, useState } from 'react';
import { readClinicalJson, removeClinicalText, writeClinicalTextLeniently } from '../../core/lib/clinicalStorage';
import type { GoalFormValue } from './GoalForm';
import type { PlanDraft } from './types';

/** Unsaved plan edits live this long, like the note editor's. */
export const PLAN_STASH_TTL_MS = 48 * 60 * 60 * 1000;
const WRITE_DELAY_MS = 1000;

export interface PlanStash {
  draft: PlanDraft | null;
  goalForm: GoalFormValue | null;
}

export const planStashKey = (clinicianId: number | string | null | undefined, patientId: number) =>
  `nuvo_stash:${clinicianId ?? 'anon'}:treatment-plan:${patientId}`;

/** A stash worth offering: young enough and holding an unsaved draft or goal text. Others are deleted. */
export function readPlanStash(key: string, now = Date.now()): PlanStash | null {
  const stored = readClinicalJson<{ ts: number; data: PlanStash }>(key);
  if (!stored) return null;
  const data = stored.data;
  const holds = Boolean(data?.draft) || Boolean(data?.goalForm?.goal_text?.trim());
  if (typeof stored.ts !== 'number' || now - stored.ts > PLAN_STASH_TTL_MS || !holds) {
    removeClinicalText(key);
    return null;
  }
  return data;
}

/**
 * Writes the panel's unsaved state a second after the last change, once the clinician has changed
 * something, and offers back what an earlier visit left.
 */
export function usePlanStash(key: string, value: PlanStash, touched: boolean) {
  const [recovered, setRecovered] = useState<PlanStash | null>(() => readPlanStash(key));
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    if (!touched) return;
    clearTimeout(timer.current);
    timer.current = setTimeout(() => writeClinicalTextLeniently(key, JSON.stringify({ ts: Date.now(), data: value })), WRITE_DELAY_MS);
    return () => clearTimeout(timer.current);
  }, [key, value, touched]);
  return {
    recovered,
    dismiss: () => setRecovered(null),
    clear: () => {
      clearTimeout(timer.current);
      removeClinicalText(key);
      setRecovered(null);
    },
  };
}
