import type { ComponentType } from 'react';
import type { PatientRecord } from '../patients/types';
import type { SessionRecord } from './types';

/**
 * Places in the chart that later features fill: each is named here and renders nothing until a
 * feature registers its panel in `chartPanels` (one line in this file, no change to the chart).
 */
export type ChartSlotName =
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
  | 'video-call';

export interface ChartPanelProps {
  patient: PatientRecord;
  sessions: SessionRecord[];
}

export const chartPanels: Partial<Record<ChartSlotName, ComponentType<ChartPanelProps>>> = {};

export function ChartSlot({ name, ...props }: ChartPanelProps & { name: ChartSlotName }) {
  const Panel = chartPanels[name];
  return Panel ? <Panel {...props} /> : null;
}
