import { Badge, Card, Collapse, Group, Stack, Table, Text, UnstyledButton } from '@mantine/core';
import { IconEye } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import type { ChartPanelProps } from '../chart';
import { chartLogKeys, fetchAccessLog } from './api';

const AREAS: Record<string, string> = {
  chart: phrase('Opened the chart'),
  record_export: phrase('Exported the full record'),
  portal_chart: phrase('Viewed in the portal'),
};

const areaLabel = (area: string) => {
  const label = AREAS[area];
  return label ? translate(label) : area.replace(/_/g, ' ');
};

/** Who opened or exported this chart, the client's own portal views marked apart. */
export default function AccessHistory({ patient }: ChartPanelProps) {
  const [open, setOpen] = useState(false);
  const log = useQuery({ queryKey: chartLogKeys.access(patient.id), queryFn: ({ signal }) => fetchAccessLog(patient.id, signal) });
  const events = log.data?.events ?? [];
  return (
    <Card withBorder radius="md" padding="md" data-testid="access-history">
      <UnstyledButton onClick={() => setOpen((v) => !v)} w="100%">
        <Group justify="space-between">
          <Group gap="xs">
            <IconEye size={18} />
            <Text fw={600}>{translate('Access history')}</Text>
          </Group>
          <Text size="sm" c="dimmed">
            {log.isPending ? translate('Loading…') : translate('{n} entries', { n: events.length })}
          </Text>
        </Group>
      </UnstyledButton>
      <Collapse expanded={open}>
        <Stack gap="xs" mt="sm">
          {events.length === 0 ? (
            <Text size="sm" c="dimmed">
              {translate('No access recorded yet.')}
            </Text>
          ) : (
            <Table fz="sm" verticalSpacing={4}>
              <Table.Tbody>
                {events.map((event) => (
                  <Table.Tr key={event.id} data-testid="access-event">
                    <Table.Td>
                      <ServiceText>{event.actor}</ServiceText>{' '}
                      {event.actor_type === 'client_portal' && (
                        <Badge size="xs" variant="light" color="gray">
                          {translate('Client portal')}
                        </Badge>
                      )}
                    </Table.Td>
                    <Table.Td c="dimmed">{areaLabel(event.area)}</Table.Td>
                    <Table.Td c="dimmed" ta="right">
                      {formatInstant(event.created_at)}
                    </Table.Td>
                  </Table.Tr>
                ))}
              </Table.Tbody>
            </Table>
          )}
        </Stack>
      </Collapse>
    </Card>
  );
}
