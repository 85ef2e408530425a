import { Alert, Button, Card, Group, Loader, Stack, Text, Title } from '@mantine/core';
import { IconBrain, IconSparkles } from '@tabler/icons-react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { LoadFailed } from '../../core/ui/LoadFailed';
import type { ChartPanelProps } from '../../clinical/chart';
import { fetchPatientMemory, memoryKeys, refreshPatientMemory, savePatientMemory } from './api';
import { MemoryText } from './MemoryText';

/** The chart's "What Nuvo remembers": the client memory the assistant works from, kept correctable. */
export default function ChartMemoryPanel({ patient }: ChartPanelProps) {
  const queryClient = useQueryClient();
  const key = memoryKeys.patient(patient.id);
  const memory = useQuery({ queryKey: key, queryFn: ({ signal }) => fetchPatientMemory(patient.id, signal) });
  const [generating, setGenerating] = useState(false);
  const [generateError, setGenerateError] = useState<string | null>(null);

  const settle = async () => {
    await queryClient.invalidateQueries({ queryKey: memoryKeys.all });
  };
  const save = async (text: string) => {
    await savePatientMemory(patient.id, text);
    await settle();
  };
  const refresh = async () => {
    await refreshPatientMemory(patient.id);
    await settle();
  };
  const generate = async () => {
    setGenerating(true);
    setGenerateError(null);
    try {
      await refresh();
    } catch (problem) {
      setGenerateError(problem instanceof Error ? problem.message : String(problem));
    } finally {
      setGenerating(false);
    }
  };

  let body;
  if (memory.isPending) body = <Loader size="sm" aria-label={translate('Loading')} />;
  else if (memory.isError) body = <LoadFailed message={memory.error.message} onRetry={() => void memory.refetch()} />;
  else if (!memory.data.enabled)
    body = (
      <Alert color="gray" variant="light" role="note">
        <Stack gap="xs" align="flex-start">
          <Text size="sm">{translate('Memory is turned off. Enable “What Nuvo remembers” in Settings to use it.')}</Text>
          <Button component={Link} to="/settings?section=Nuvo" size="xs" variant="default">
            {translate('Open Settings')}
          </Button>
        </Stack>
      </Alert>
    );
  else
    body = (
      <MemoryText
        label={translate('What Nuvo remembers')}
        row={memory.data.memory}
        save={save}
        refresh={refresh}
        emptyAction={
          <Button size="xs" leftSection={<IconSparkles size={14} />} onClick={() => void generate()} loading={generating}>
            {translate('Generate memory')}
          </Button>
        }
        empty={
          <Stack gap="xs">
            <Text size="sm" c="dimmed">
              {translate(
                'Nuvo hasn’t built a memory for this client yet. Generate one from their chart — Nuvo will also keep it fresh automatically each night.',
              )}
            </Text>
            {generateError && (
              <Text size="sm" c="red" role="alert">
                {generateError}
              </Text>
            )}
          </Stack>
        }
      />
    );

  return (
    <Card withBorder padding="md" radius="md" data-testid="chart-memory">
      <Stack gap="sm">
        <Group gap="xs">
          <IconBrain size={18} aria-hidden />
          <Title order={3} fz="md">
            {translate('What Nuvo remembers')}
          </Title>
        </Group>
        {body}
      </Stack>
    </Card>
  );
}
