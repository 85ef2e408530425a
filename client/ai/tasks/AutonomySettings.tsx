import { Alert, Card, Group, SegmentedControl, Stack, Switch, Text, Title } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { agentKeys, type Autonomy, fetchAutonomy, setAutonomy, setPaused } from './agentApi';
import { kindTitle } from './proposals.logic';

const LEVELS = [
  { value: 'propose', label: phrase('Propose') },
  { value: 'auto_undo', label: phrase('Auto with undo') },
  { value: 'auto', label: phrase('Auto') },
];

/** How much routine work Nuvo may finish by itself, per area; changes apply at once and roll back on refusal. */
export default function AutonomySettings() {
  const queryClient = useQueryClient();
  const query = useQuery({ queryKey: agentKeys.autonomy, queryFn: fetchAutonomy });
  const [failure, setFailure] = useState<string | null>(null);
  if (!query.data || query.data.verticals.length === 0) return null;
  const current = query.data;
  const apply = async (next: Autonomy, send: () => Promise<unknown>, message: string) => {
    setFailure(null);
    queryClient.setQueryData(agentKeys.autonomy, next);
    try {
      await send();
    } catch {
      queryClient.setQueryData(agentKeys.autonomy, current);
      setFailure(translate(message));
    }
  };
  return (
    <Card withBorder radius="md" data-testid="autonomy-settings">
      <Stack gap="sm">
        <div>
          <Title order={4}>{translate('Nuvo autonomy')}</Title>
          <Text size="sm" c="dimmed">
            {translate('Choose how much routine work Nuvo can complete for each area.')}
          </Text>
        </div>
        <Switch
          label={translate('Pause all')}
          checked={current.paused}
          onChange={(e) => {
            const paused = e.currentTarget.checked;
            const message = paused
              ? phrase('Could not pause Nuvo. Nothing was changed — please try again.')
              : phrase('Could not resume Nuvo. Nothing was changed — please try again.');
            void apply({ ...current, paused }, () => setPaused(paused, message), message);
          }}
        />
        {current.verticals.map((vertical) => (
          <Group key={vertical.kind} justify="space-between" wrap="wrap" gap="xs">
            <Text size="sm">{translate(kindTitle(vertical.kind).text)}</Text>
            <SegmentedControl
              size="xs"
              value={vertical.level}
              onChange={(level) =>
                void apply(
                  { ...current, verticals: current.verticals.map((v) => (v.kind === vertical.kind ? { ...v, level } : v)) },
                  () => setAutonomy(vertical.kind, level),
                  phrase('Could not save that change. Please try again.'),
                )
              }
              data={LEVELS.map((l) => ({ value: l.value, label: translate(l.label) }))}
            />
          </Group>
        ))}
        {failure && (
          <Alert color="red" variant="light" role="alert">
            {failure}
          </Alert>
        )}
      </Stack>
    </Card>
  );
}
