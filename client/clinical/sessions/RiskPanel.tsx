import { Alert, Button, CloseButton, Group, Loader, Modal, Stack, Text } from '@mantine/core';
import { Suspense, useState, type ComponentType } from 'react';
import { useSlot } from '../../core/features/registry';
import { phrase, translate } from '../../core/i18n';
import { NotAvailableYet } from '../../core/ui/NotAvailableYet';
import { ServiceText } from '../../core/ui/ServiceText';
import type { RiskHit } from './types';

export type RiskTool = 'safe-t' | 'risk-level' | 'safety-plan' | 'self-injury';
const TOOLS: readonly [RiskTool, string][] = [
  ['safe-t', phrase('SAFE-T / C-SSRS')],
  ['risk-level', phrase('Risk Level')],
  ['safety-plan', phrase('Safety Plan')],
  ['self-injury', phrase('Self-Injury')],
];

interface ToolProps {
  patientId: number;
  tool: RiskTool;
  onClose: () => void;
}

function ToolHost({ patientId, tool, onClose }: ToolProps) {
  const Slot = useSlot('note.risk-tools') as ComponentType<ToolProps> | null;
  const title = TOOLS.find(([id]) => id === tool)?.[1] ?? '';
  if (!Slot) {
    return (
      <Modal opened onClose={onClose} title={translate(title)} size="lg">
        <NotAvailableYet title={title} inline />
      </Modal>
    );
  }
  return (
    <Suspense fallback={<Loader size="sm" />}>
      <Slot patientId={patientId} tool={tool} onClose={onClose} />
    </Suspense>
  );
}

/** Flagged risk language with its nudges, and the structured risk tools beside it. */
export function RiskPanel({
  risks,
  scanning,
  onDismiss,
  patientId,
  showTools,
}: {
  risks: RiskHit[];
  scanning: boolean;
  onDismiss: (id: string) => void;
  patientId: number;
  showTools: boolean;
}) {
  const [tool, setTool] = useState<RiskTool | null>(null);
  return (
    <Stack gap="xs">
      {risks.map((risk) => (
        <Alert key={risk.id} color="red" variant="light" role="alert" data-testid="risk-banner">
          <Group justify="space-between" align="flex-start" wrap="nowrap">
            <Stack gap={2}>
              <Text fw={700} size="sm">
                <ServiceText>{risk.label}</ServiceText>
              </Text>
              <Text size="sm">
                <ServiceText>{risk.nudge}</ServiceText>
              </Text>
              {risk.snippet && (
                <Text size="xs" c="dimmed" fs="italic">
                  …<ServiceText>{risk.snippet}</ServiceText>…
                </Text>
              )}
            </Stack>
            <CloseButton aria-label={translate('Dismiss')} onClick={() => onDismiss(risk.id)} />
          </Group>
        </Alert>
      ))}
      {scanning && risks.length === 0 && (
        <Text size="xs" c="dimmed">
          {translate('Watching for risk language...')}
        </Text>
      )}
      {showTools && (
        <Group gap="xs">
          {TOOLS.map(([id, label]) => (
            <Button
              key={id}
              size="xs"
              variant={risks.length ? 'light' : 'default'}
              color={risks.length ? 'red' : undefined}
              onClick={() => setTool(id)}
            >
              {translate(label)}
            </Button>
          ))}
        </Group>
      )}
      {tool && <ToolHost patientId={patientId} tool={tool} onClose={() => setTool(null)} />}
    </Stack>
  );
}
