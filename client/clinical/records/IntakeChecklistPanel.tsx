import { Button, Group, Progress, Stack, Text, ThemeIcon } from '@mantine/core';
import { translate } from '../../core/i18n';
import type { ChartPanelProps } from '../chart';
import { PanelCard, usePanelData } from './PanelCard';

interface Checklist {
  items: { key: string; label: string; hint: string; done: boolean }[];
  complete: boolean;
  total: number;
  done: number;
}

/** Progress of what an intake still needs; out of the way once everything is in. */
export function IntakeChecklistPanel({ patient }: ChartPanelProps) {
  const { query, reload } = usePanelData<Checklist>(patient.id, 'intake-checklist', `/patients/${patient.id}/intake-checklist`);
  if (query.isSuccess && (query.data.complete || query.data.items.length === 0)) return null;
  const data = query.data;
  return (
    <PanelCard
      title={translate('Intake checklist')}
      testId="intake-checklist-panel"
      state={query}
      actions={
        <Button size="xs" variant="default" onClick={() => void reload()}>
          {translate('Refresh')}
        </Button>
      }
    >
      {data && (
        <Stack gap="xs">
          <Group gap="sm" wrap="nowrap">
            <Progress value={(data.done / Math.max(data.total, 1)) * 100} style={{ flex: 1 }} aria-label={translate('Intake progress')} />
            <Text size="sm" c="dimmed">
              {translate('{done} of {total}', { done: data.done, total: data.total })}
            </Text>
          </Group>
          {data.items.map((item) => (
            <Group key={item.key} gap="xs" wrap="nowrap" align="flex-start">
              <ThemeIcon size="xs" radius="xl" color={item.done ? 'teal' : 'gray'} variant={item.done ? 'filled' : 'light'} mt={3}>
                <span aria-hidden>{item.done ? '✓' : ''}</span>
              </ThemeIcon>
              <div>
                <Text size="sm" td={item.done ? 'line-through' : undefined} c={item.done ? 'dimmed' : undefined}>
                  {item.label}
                </Text>
                {!item.done && (
                  <Text size="xs" c="dimmed">
                    {item.hint}
                  </Text>
                )}
              </div>
            </Group>
          ))}
        </Stack>
      )}
    </PanelCard>
  );
}

export default IntakeChecklistPanel;
