import { Button, Group, Paper, Text } from '@mantine/core';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { formatDay } from '../../core/lib/dates';
import type { PortalCheckin } from './api';

/** A check-in the clinician is waiting for, with the way straight into its questions. */
export function WaitingCheckin({
  checkin,
  title,
  action,
  testId,
}: {
  checkin: PortalCheckin;
  title: string;
  action: string;
  testId: string;
}) {
  return (
    <Paper withBorder radius="md" p="md" data-testid={testId}>
      {/* On a phone the button goes below the words rather than losing its own. */}
      <Group justify="space-between" gap="sm">
        <div>
          <Text fw={600}>{title}</Text>
          <Text size="sm" c="dimmed">
            {translate('Due {date}', { date: formatDay(checkin.expires_at) })}
          </Text>
        </div>
        <Button component={Link} to={`/client/assessments?token=${encodeURIComponent(checkin.token)}`}>
          {action}
        </Button>
      </Group>
    </Paper>
  );
}
