import { Button, Card, Group, Paper, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { pluralWord } from '../../core/lib/plural';
import { recordOutcome } from './api';
import { startOf } from './calendar.logic';
import type { Appointment } from './types';

export type Confirmed = Record<number, { outcome: string; hours: boolean }>;

/**
 * Past sessions a pre-licensed clinician still has to close out, so their hours stay accurate.
 * Both schedule layouts use it; what follows an outcome (the editor, a message) is the page's.
 */
export function useOutcomeConfirmation(handlers: {
  onRescheduled: (appointment: Appointment) => void;
  say: (text: string, color?: string) => void;
}) {
  const [confirmed, setConfirmed] = useState<Confirmed>({});
  const confirm = async (appointment: Appointment, outcome: string) => {
    try {
      const answer = await recordOutcome(appointment.id, outcome);
      setConfirmed((current) => ({
        ...current,
        [appointment.id]: { outcome, hours: outcome === 'happened' && answer?.hours_logged === true },
      }));
      if (outcome === 'rescheduled') handlers.onRescheduled(appointment);
      if (outcome === 'no_show') handlers.say(translate('No-show saved. Nuvo can draft follow-up from the Today card.'));
    } catch (error) {
      handlers.say(error instanceof Error && error.message ? error.message : translate('Could not save'), 'red');
    }
  };
  return { confirmed, confirm };
}

const OUTCOMES: [string, string][] = [
  ['happened', phrase('✓ Happened')],
  ['no_show', phrase('No-show')],
  ['cancelled', phrase('Cancelled')],
  ['rescheduled', phrase('Rescheduled')],
];

export function ConfirmOutcomes({
  pending,
  confirmed,
  onConfirm,
  compact = false,
}: {
  pending: Appointment[];
  confirmed: Confirmed;
  onConfirm: (appointment: Appointment, outcome: string) => void;
  compact?: boolean;
}) {
  if (pending.length === 0) return null;
  return (
    <Paper withBorder p="md" radius="md" data-testid="confirm-section">
      <Text size="xs" fw={700} c="dimmed">
        {translate('CONFIRM WHAT HAPPENED')}
      </Text>
      <Text size="sm" mb="sm">
        {pending.filter((item) => !(item.id in confirmed)).length} {translate(pluralWord(pending.length, 'past session'))}{' '}
        {translate('to confirm — tell Nuvo what happened so your hours stay accurate.')}
      </Text>
      <Stack gap="xs">
        {pending.map((item) => (
          <Card key={item.id} withBorder p="xs" radius="sm">
            <Group justify="space-between" wrap={compact ? 'wrap' : 'nowrap'}>
              <div>
                <Text size="sm" fw={600}>
                  {item.display_name}
                </Text>
                <Text size="xs" c="dimmed">
                  {startOf(item)?.toFormat('ccc, LLL d, h:mm a')}
                </Text>
              </div>
              {confirmed[item.id] ? (
                <Text size="sm" c={confirmed[item.id]!.hours ? 'teal' : 'dimmed'}>
                  {confirmed[item.id]!.hours
                    ? `${translate('1 hour logged ✓')} ${translate('Added to your Hours.')}`
                    : translate('Got it — closed out, no hours logged.')}
                </Text>
              ) : (
                <Group gap={4}>
                  <Text size="xs" c="dimmed" mr={4}>
                    {translate('What happened in this session?')}
                  </Text>
                  {OUTCOMES.map(([value, label]) => (
                    <Button
                      key={value}
                      size="compact-xs"
                      variant={value === 'happened' ? 'filled' : 'default'}
                      onClick={() => onConfirm(item, value)}
                    >
                      {translate(label)}
                    </Button>
                  ))}
                </Group>
              )}
            </Group>
          </Card>
        ))}
      </Stack>
    </Paper>
  );
}
