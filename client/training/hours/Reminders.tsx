import { Alert, Button, Group, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { markSubmitted } from './api';
import type { Submission } from './types';

/** Submission schedules that are due soon or overdue, above the tabs. */
export function Reminders({ submissions, today, onChanged }: { submissions: Submission[]; today: string; onChanged(): void }) {
  const [error, setError] = useState<string | null>(null);
  const due = submissions.filter((item) => item.urgency === 'soon' || item.urgency === 'overdue');
  if (due.length === 0) return null;
  const mark = async (id: number) => {
    try {
      await markSubmitted(id, today);
      onChanged();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not mark this submitted.'));
    }
  };
  return (
    <Stack gap="xs">
      {due.map((item) => {
        const days = Math.abs(item.days_until_due);
        const when =
          item.days_until_due < 0
            ? days === 1
              ? translate('1 day overdue')
              : translate('{n} days overdue', { n: days })
            : days === 1
              ? translate('due in 1 day')
              : translate('due in {n} days', { n: days });
        return (
          <Alert key={item.id} color={item.urgency === 'overdue' ? 'red' : 'yellow'} data-testid="hours-reminder">
            <Group justify="space-between">
              <Stack gap={0}>
                <Text fw={600}>{translate('{label} submission {when}', { label: item.label, when })}</Text>
                <Text size="sm">
                  {translate('Next due {date} · {cadence}', { date: formatCalendarDate(item.next_due), cadence: item.cadence_label })}
                </Text>
              </Stack>
              <Button size="xs" variant="light" onClick={() => void mark(item.id)}>
                {translate('Mark submitted')}
              </Button>
            </Group>
          </Alert>
        );
      })}
      {error && <Alert color="red">{error}</Alert>}
    </Stack>
  );
}
