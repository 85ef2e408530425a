import { Loader } from '@mantine/core';
import { Suspense, type ComponentType } from 'react';
import { useSlot } from '../../core/features/registry';
import { NotAvailableYet } from '../../core/ui/NotAvailableYet';
import type { PatientRecord } from '../patients';
import type { SessionRecord } from '../sessions';
import type { CaseIntelligence } from './types';

/**
 * Places in the chart that features fill: each is named here and renders nothing until a
 * feature's manifest offers a panel for it as the slot "chart.<name>" (no change to the chart).
 */
export type ChartSlotName =
  | 'sessions'
  | 'portal-invite'
  | 'assistant-memory'
  | 'insurance-coverage'
  | 'flags'
  | 'intake-checklist'
  | 'episodes'
  | 'field-history'
  | 'access-history'
  | 'outcome-trend'
  | 'treatment-plan-card'
  | 'open-tasks'
  | 'timeline'
  | 'plan'
  | 'safety'
  | 'tasks'
  | 'waitlist'
  | 'supervision'
  | 'export-notes'
  | 'intake-sources'
  | 'consent-clarity'
  | 'document-vault'
  | 'consents-signatures'
  | 'forms-signatures'
  | 'contacts-roi'
  | 'linked-charts'
  | 'checklists'
  | 'record-export'
  | 'video-call'
  | 'telehealth';

export interface ChartPanelProps {
  patient: PatientRecord;
  sessions: SessionRecord[];
  intelligence?: CaseIntelligence | null;
  /** Opens the chart's own video call (the "video-call" place), where the chart offers one. */
  onStartVideo?: () => void;
}

/**
 * `unbuiltTitle` is for places the clinician can see (a tab, what a button opens): until a feature
 * fills them they say so, rather than stay blank.
 */
export function ChartSlot({ name, unbuiltTitle, ...props }: ChartPanelProps & { name: ChartSlotName; unbuiltTitle?: string }) {
  const Panel = useSlot(`chart.${name}`) as ComponentType<ChartPanelProps> | null;
  if (!Panel) return unbuiltTitle ? <NotAvailableYet title={unbuiltTitle} inline /> : null;
  return (
    <Suspense fallback={<Loader size="sm" />}>
      <Panel {...props} />
    </Suspense>
  );
}
