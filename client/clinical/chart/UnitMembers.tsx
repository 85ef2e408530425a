import { Anchor, Group, Paper, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { ageOn } from '../../core/lib/dates';
import { parseMembers, type PatientRecord } from '../patients';
import { chartKeys, fetchUnitMembers } from './api';

const isUnit = (record: PatientRecord) => ['couple', 'family', 'group'].includes(String(record.client_type ?? record.case_type ?? ''));

/** Who a couple's or family's chart is about: each member, linked to their own chart when there is one. */
export function UnitMembers({ record }: { record: PatientRecord }) {
  const unit = isUnit(record);
  const linked = useQuery({
    queryKey: chartKeys.members(record.id),
    queryFn: ({ signal }) => fetchUnitMembers(record.id, signal),
    enabled: unit,
    retry: false,
  });
  if (!unit) return null;
  const names = parseMembers(record.members);
  const charts = linked.data ?? [];
  if (names.length === 0 && charts.length === 0) return null;
  return (
    <Paper withBorder radius="md" p="sm" px="md" data-testid="unit-members">
      <Group gap="md" wrap="wrap">
        <Text size="xs" c="dimmed" tt="uppercase" fw={700}>
          {translate('Members')}
        </Text>
        {charts.length > 0
          ? charts.map((member) => {
              const age = ageOn(member.date_of_birth);
              return (
                <Anchor key={member.id} component={Link} to={`/patients/${member.id}`} size="sm">
                  {member.display_name || member.client_id}
                  {age !== null ? ` (${age})` : ''}
                </Anchor>
              );
            })
          : names.map((name) => (
              <Text key={name} size="sm">
                {name}
              </Text>
            ))}
      </Group>
    </Paper>
  );
}
