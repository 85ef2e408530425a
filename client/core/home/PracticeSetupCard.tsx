import { Anchor, Card, Group, Stack, Text, Title } from '@mantine/core';
import { Link } from 'react-router';
import { ServiceText } from '../ui/ServiceText';
import { translate } from '../i18n';
import { isolate } from '../lib/bidi';
import { isInAppPath } from '../lib/links';

interface PracticeSetup {
  practice_name?: string | null;
  completed?: number;
  total?: number;
  missing?: { key?: string; label?: string; fixLink?: string }[];
}

/** A group-practice member's setup left to do; hidden when nothing is missing or it did not load. */
export function PracticeSetupCard({ setup, mobile }: { setup: PracticeSetup | null | undefined; mobile: boolean }) {
  const missing = setup?.missing ?? [];
  if (!setup || missing.length === 0) return null;
  return (
    <Card withBorder radius="lg" padding="lg" component="section">
      <Group justify="space-between">
        <Title order={2} fz={17}>
          {setup.practice_name
            ? translate('Finish setting up at {practice_name}', { practice_name: isolate(setup.practice_name) })
            : translate('Finish setting up')}
        </Title>
        <Text fw={700}>
          {setup.completed ?? 0}/{setup.total ?? 0}
        </Text>
      </Group>
      <Text size="sm" c="dimmed" mb="xs">
        {translate('Your clients and referrals route better once these are done.')}
      </Text>
      <Stack gap={4}>
        {missing.map((item, i) => {
          const link = isInAppPath(item.fixLink) ? item.fixLink : '/settings';
          return (
            <Group key={item.key ?? i} justify="space-between">
              <Text size="sm">
                <ServiceText>{item.label}</ServiceText>
              </Text>
              <Anchor component={Link} to={mobile ? `/m${link}` : link} size="sm">
                {translate('Fix ->')}
              </Anchor>
            </Group>
          );
        })}
      </Stack>
    </Card>
  );
}
