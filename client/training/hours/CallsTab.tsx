import {
  Alert,
  Badge,
  Button,
  Group,
  Modal,
  NumberInput,
  Paper,
  SegmentedControl,
  SimpleGrid,
  Stack,
  Text,
  TextInput,
} from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { addCall, callKeys, deleteCall, fetchCalls } from './api';
import { callVerdict } from './hours.logic';
import { ServiceText } from '../../core/ui/ServiceText';
import { DateField } from '../../core/ui/CalendarFields';
import { DialogFooter } from '../../core/ui/DialogFooter';
import { formatHours } from '../../core/lib/format';

/** "Client calls": phone and telehealth contacts, counted as direct hours from the threshold on. */
export function CallsTab({ today, onChanged }: { today: string; onChanged(): void }) {
  const query = useQuery({ queryKey: callKeys.list, queryFn: ({ signal }) => fetchCalls(signal), retry: false });
  const { confirm, dialogs } = useDialogs();
  const [open, setOpen] = useState(false);
  const [date, setDate] = useState(today);
  const [minutes, setMinutes] = useState<number | ''>('');
  const [direction, setDirection] = useState('outbound');
  const [client, setClient] = useState('');
  const [note, setNote] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [removeError, setRemoveError] = useState<string | null>(null);
  const threshold = query.data?.threshold ?? 15;
  const verdict = minutes === '' ? null : callVerdict(Number(minutes), threshold);

  const save = async () => {
    if (minutes === '' || Math.round(Number(minutes)) <= 0) {
      setError(translate('Enter how many minutes the call lasted.'));
      return;
    }
    try {
      await addCall({ call_date: date, minutes: Math.round(Number(minutes)), direction, client_label: client.trim(), note: note.trim() });
      setOpen(false);
      setMinutes('');
      setClient('');
      setNote('');
      void query.refetch();
      onChanged();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not log the call.'));
    }
  };

  const remove = async (id: number) => {
    if (
      !(await confirm({
        title: translate('Delete'),
        message: translate('Delete this call? If it counted toward hours, that hour is removed too.'),
        confirmLabel: translate('Delete'),
        danger: true,
      }))
    )
      return;
    setRemoveError(null);
    await deleteCall(id).catch((failure: unknown) =>
      setRemoveError(failure instanceof Error && failure.message ? failure.message : translate('Could not delete the call.')),
    );
    void query.refetch();
    onChanged();
  };

  return (
    <Stack gap="md">
      <Group justify="space-between">
        <Text size="sm" c="dimmed">
          {translate('Phone and telehealth contacts count as direct hours once they reach {n} minutes.', { n: threshold })}
        </Text>
        <Button
          size="xs"
          onClick={() => {
            setError(null);
            setOpen(true);
          }}
        >
          {translate('Log a call')}
        </Button>
      </Group>
      {query.isError && <Alert color="red">{translate('Could not load your calls.')}</Alert>}
      {removeError && (
        <Alert color="red" role="alert">
          {removeError}
        </Alert>
      )}
      {query.data && (
        <SimpleGrid cols={3}>
          <Paper withBorder p="sm" radius="md">
            <Text size="xs" c="dimmed">
              {translate('Counted hours')}
            </Text>
            <Text fw={700}>{formatHours(query.data.counted_hours)}</Text>
          </Paper>
          <Paper withBorder p="sm" radius="md">
            <Text size="xs" c="dimmed">
              {translate('Below the minimum')}
            </Text>
            <Text fw={700}>{query.data.uncounted_count}</Text>
          </Paper>
          <Paper withBorder p="sm" radius="md">
            <Text size="xs" c="dimmed">
              {translate('Total calls')}
            </Text>
            <Text fw={700}>{query.data.calls.length}</Text>
          </Paper>
        </SimpleGrid>
      )}
      {query.data?.calls.map((call) => (
        <Paper key={call.id} withBorder p="sm" radius="md">
          <Group justify="space-between">
            <Group gap="xs">
              <Text fw={600}>{translate('{n} min', { n: call.minutes })}</Text>
              <Text size="sm">
                <ServiceText>{call.client_label}</ServiceText>
              </Text>
              <Text size="sm" c="dimmed">
                {formatCalendarDate(call.call_date)}
              </Text>
              <Badge variant="light" color={call.counts ? 'teal' : 'gray'}>
                {call.counts ? translate('counted') : translate('below min')}
              </Badge>
            </Group>
            <Button size="xs" variant="subtle" color="red" onClick={() => void remove(call.id)}>
              {translate('Delete')}
            </Button>
          </Group>
        </Paper>
      ))}
      <Modal opened={open} onClose={() => setOpen(false)} title={translate('Phone call')}>
        <Stack gap="sm">
          <DateField label={translate('Date')} value={date} onChange={setDate} />
          <NumberInput
            label={translate('Minutes')}
            min={1}
            max={480}
            value={minutes}
            onChange={(value) => setMinutes(value === '' ? '' : Number(value))}
            allowDecimal={false}
          />
          {verdict && (
            <Text size="sm" c={verdict.counts ? 'teal' : 'dimmed'}>
              {verdict.counts
                ? translate('Counts as {hours} direct hours.', { hours: verdict.hours })
                : translate('Below the {n}-min minimum - logged for your records, but not counted as hours.', { n: threshold })}
            </Text>
          )}
          <TextInput
            label={translate('Client (label or initials)')}
            value={client}
            onChange={(event) => setClient(event.currentTarget.value)}
            maxLength={120}
          />
          <SegmentedControl
            value={direction}
            onChange={setDirection}
            data={[
              { value: 'outbound', label: translate('I called them') },
              { value: 'inbound', label: translate('They called me') },
            ]}
          />
          <TextInput label={translate('Note')} value={note} onChange={(event) => setNote(event.currentTarget.value)} maxLength={2000} />
          <DialogFooter error={error} onCancel={() => setOpen(false)}>
            <Button onClick={() => void save()}>{translate('Save')}</Button>
          </DialogFooter>
        </Stack>
      </Modal>
      {dialogs}
    </Stack>
  );
}
