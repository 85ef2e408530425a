import { Button, Group, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { ageOn } from '../../core/lib/dates';
import type { ChartPanelProps } from '../chart';
import { CrisisWorkflowPanel } from './CrisisWorkflowPanel';
import { NssiPanel } from './NssiPanel';
import { ResourcesPanel } from './ResourcesPanel';
import { RiskLevelPanel } from './RiskLevelPanel';
import { SafeTPanel } from './SafeTPanel';
import { SafetyPlanPanel } from './SafetyPlanPanel';

export type SafetyTool = 'workflow' | 'risk-level' | 'safe-t' | 'self-injury' | 'safety-plan' | 'resources';

const TOOLS: [SafetyTool, string][] = [
  ['workflow', 'Crisis Workflow'],
  ['risk-level', 'Risk Level'],
  ['safe-t', 'SAFE-T'],
  ['self-injury', 'Self-Injury (BNSSI-AT)'],
  ['safety-plan', 'Safety Plan'],
  ['resources', 'Local Resources'],
];

export function chartAge(patient: ChartPanelProps['patient']): number | null {
  if (typeof patient.age === 'number') return patient.age;
  return ageOn(patient.date_of_birth);
}

export function SafetyTool({ tool, patientId, age }: { tool: SafetyTool; patientId: number; age?: number | null }) {
  switch (tool) {
    case 'workflow':
      return <CrisisWorkflowPanel patientId={patientId} />;
    case 'risk-level':
      return <RiskLevelPanel patientId={patientId} />;
    case 'safe-t':
      return <SafeTPanel patientId={patientId} />;
    case 'self-injury':
      return <NssiPanel patientId={patientId} />;
    case 'safety-plan':
      return <SafetyPlanPanel patientId={patientId} chartAge={age} />;
    case 'resources':
      return <ResourcesPanel patientId={patientId} />;
  }
}

/** The chart's Safety tab: one tool open at a time; clicking the open one closes it. */
export default function SafetyTab({ patient }: ChartPanelProps) {
  const [tool, setTool] = useState<SafetyTool | null>('risk-level');
  return (
    <Stack gap="md" data-testid="safety-tab">
      <Group gap="xs">
        {TOOLS.map(([key, label]) => (
          <Button
            key={key}
            size="sm"
            variant={tool === key ? 'filled' : 'default'}
            color={key === 'workflow' ? 'red' : undefined}
            aria-pressed={tool === key}
            onClick={() => setTool(tool === key ? null : key)}
          >
            {translate(label)}
          </Button>
        ))}
      </Group>
      {tool ? (
        <SafetyTool key={tool} tool={tool} patientId={patient.id} age={chartAge(patient)} />
      ) : (
        <Text c="dimmed">{translate('Select a tool above to assess or document.')}</Text>
      )}
    </Stack>
  );
}
