import { Paper, Progress, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { translate } from '../../core/i18n';
import { ledgerOf } from './hours.logic';
import type { HoursEntry, HoursProfile } from './types';
import { formatHours } from '../../core/lib/format';

/** The associate's road to licensure: total, direct, relational hours and weeks of supervision. */
export function LicensureLedger({ profile, entries }: { profile: HoursProfile; entries: HoursEntry[] }) {
  const rows = ledgerOf(profile, entries);
  return (
    <Paper withBorder p="md" radius="md" data-testid="licensure-ledger">
      <Title order={4} mb="sm">
        {translate('Licensure Ledger')}
      </Title>
      <SimpleGrid cols={{ base: 1, sm: 2, md: 4 }}>
        {rows.map((row) => (
          <Stack key={row.label} gap={4}>
            <Text size="sm" c="dimmed">
              {translate(row.label)}
            </Text>
            <Text fw={700}>
              {formatHours(row.value)} / {formatHours(row.goal)} · {row.percent}%
            </Text>
            <Progress value={row.percent} color={row.percent >= 100 ? 'teal' : 'blue'} aria-label={translate(row.label)} />
          </Stack>
        ))}
      </SimpleGrid>
    </Paper>
  );
}
