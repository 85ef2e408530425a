import { Group, SimpleGrid, Stack, Text } from '@mantine/core';
import { translate } from '../i18n';
import { isolate } from '../lib/bidi';
import type { HoursGlance } from './roles.logic';

function Figure({ label, value }: { label: string; value: string | null }) {
  return (
    <Stack gap={0}>
      <Text size="xs" tt="uppercase" fw={700} c="dimmed">
        {label}
      </Text>
      {value === null ? (
        <Text size="sm" c="dimmed">
          {translate('Unknown')}
        </Text>
      ) : (
        <Text fw={700}>
          {value} {translate('hrs')}
        </Text>
      )}
    </Stack>
  );
}

/** The hours card's figures: the three periods, the goal furthest behind and submissions coming due. */
export function HoursAtAGlance({ glance }: { glance: HoursGlance }) {
  return (
    <Stack gap="xs" data-testid="hours-glance">
      <SimpleGrid cols={3} spacing="xs">
        <Figure label={translate('This week')} value={glance.week} />
        <Figure label={translate('This month')} value={glance.month} />
        <Figure label={translate('All time')} value={glance.allTime} />
      </SimpleGrid>
      {glance.lowest && (
        <Text size="sm" data-testid="hours-lowest">
          {translate('Furthest behind: {name}', { name: isolate(glance.lowest.name) })}
          {' · '}
          {glance.lowest.percent === null ? translate('Unknown') : `${glance.lowest.percent}%`}
        </Text>
      )}
      {glance.due.map((s) => (
        <Group key={s.id} gap={6} wrap="nowrap" data-testid="hours-due">
          <Text size="sm" fw={600} style={{ overflowWrap: 'anywhere' }}>
            {translate('{label} submission', { label: isolate(s.label) })}
          </Text>
          <Text size="sm" c={s.overdue ? 'red' : 'yellow.8'}>
            {s.text ?? translate('due date unknown')}
          </Text>
        </Group>
      ))}
    </Stack>
  );
}
