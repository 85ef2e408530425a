import { Card, Collapse, Group, Stack, Table, Text, UnstyledButton } from '@mantine/core';
import { IconHistory } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import type { ChartPanelProps } from '../chart';
import { chartLogKeys, fetchFieldHistory } from './api';
import { fieldLabel } from './chartlog.logic';

const shown = (value: unknown) => (value === null || value === undefined || value === '' ? '—' : String(value));

/** Changes to the chart's key fields (diagnosis, codes, record mode, legal hold, case type), newest first. */
export default function FieldHistory({ patient }: ChartPanelProps) {
  const [open, setOpen] = useState(false);
  const history = useQuery({
    queryKey: chartLogKeys.fieldHistory(patient.id),
    queryFn: ({ signal }) => fetchFieldHistory(patient.id, signal),
  });
  // A load that fails leaves the panel empty rather than alarming the chart.
  const changes = history.data?.changes ?? [];
  return (
    <Card withBorder radius="md" padding="md" data-testid="field-history">
      <UnstyledButton onClick={() => setOpen((v) => !v)} w="100%">
        <Group justify="space-between">
          <Group gap="xs">
            <IconHistory size={18} />
            <Text fw={600}>{translate('Field history')}</Text>
          </Group>
          <Text size="sm" c="dimmed">
            {history.isPending ? translate('Loading…') : translate('{n} changes', { n: changes.length })}
          </Text>
        </Group>
      </UnstyledButton>
      <Collapse expanded={open}>
        <Stack gap="xs" mt="sm">
          {changes.length === 0 ? (
            <Text size="sm" c="dimmed">
              {translate('No changes to diagnosis, codes, record mode, legal hold or case type yet.')}
            </Text>
          ) : (
            <Table fz="sm" verticalSpacing={4}>
              <Table.Tbody>
                {changes.map((change, index) => (
                  <Table.Tr key={index}>
                    <Table.Td>{fieldLabel(change.field_key)}</Table.Td>
                    <Table.Td c="dimmed">
                      <ServiceText>{shown(change.old_value)}</ServiceText> → <ServiceText>{shown(change.new_value)}</ServiceText>
                    </Table.Td>
                    <Table.Td c="dimmed" ta="right">
                      {formatInstant(change.created_at)}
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
