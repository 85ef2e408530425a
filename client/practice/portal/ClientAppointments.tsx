import { Alert, Badge, Button, Group, Loader, Paper, Stack, Text, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText } from '../../core/api';
import { currentLocale, translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { latestRequest, REQUEST_STATUS, slotsByDay } from './appointments.logic';
import { get, keys, send, type PortalAppointment, type PortalAppointments } from './portalApi';

const WHEN: Intl.DateTimeFormatOptions = { weekday: 'long', month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' };

function UpcomingCard({ appointment, data }: { appointment: PortalAppointment; data: PortalAppointments }) {
  const queryClient = useQueryClient();
  const request = latestRequest(data.requests, appointment.id);
  const [again, setAgain] = useState(false);
  const late = data.cancellation_policy.late_appointment_ids.includes(appointment.id);
  const ask = useMutation({
    mutationFn: (body: { request_type: string; message: string }) =>
      send('POST', `/client-portal/appointments/${appointment.id}/request`, body, 'Could not send your request. Please try again.'),
    onSuccess: () => {
      setAgain(false);
      void queryClient.invalidateQueries({ queryKey: keys.appointments });
    },
  });
  const decided = request && request.status !== 'pending';
  const showRequest = request && !(decided && again);
  return (
    <Paper withBorder radius="md" p="md" data-testid="upcoming-appointment">
      <Stack gap={6}>
        <Group justify="space-between" wrap="nowrap">
          <Text fw={600}>{formatInstant(appointment.scheduled_start, WHEN)}</Text>
          {appointment.status === 'requested' && <Badge variant="light">{translate('Waiting for your clinician')}</Badge>}
        </Group>
        <Text size="sm" c="dimmed">
          {translate('{minutes} minutes', { minutes: appointment.duration_minutes })}
          {appointment.meet_url ? ` · ${translate('Video session')}` : ''}
        </Text>
        {late && (
          <Alert color="yellow" variant="light" p="xs">
            {translate("This is inside your clinician's {hours}-hour cancellation window.", {
              hours: data.cancellation_policy.notice_hours,
            })}{' '}
            {translate('A missed-session fee may apply.')}
          </Alert>
        )}
        {showRequest ? (
          <Stack gap={4}>
            <Badge
              color={request.status === 'approved' ? 'teal' : request.status === 'declined' ? 'red' : 'blue'}
              variant="light"
              data-testid="request-status"
            >
              {translate(REQUEST_STATUS[request.status])}
            </Badge>
            {request.therapist_response && <Text size="sm">{request.therapist_response}</Text>}
            {decided && (
              <Button size="xs" variant="subtle" onClick={() => setAgain(true)}>
                {translate('Send another request')}
              </Button>
            )}
          </Stack>
        ) : (
          appointment.status !== 'requested' && (
            <Group gap="xs">
              <Button
                size="xs"
                variant="light"
                loading={ask.isPending}
                onClick={() => ask.mutate({ request_type: 'reschedule', message: 'Client requested a schedule change.' })}
              >
                {translate('Request cancel or reschedule')}
              </Button>
              {late && !appointment.meet_url && (
                <Button
                  size="xs"
                  variant="default"
                  onClick={() => ask.mutate({ request_type: 'telehealth', message: 'Client asked to keep the time as a video session.' })}
                >
                  {translate('Ask to meet by video instead')}
                </Button>
              )}
            </Group>
          )
        )}
        {ask.isError && (
          <Text size="sm" c="red" role="alert">
            {failureText(ask.error, translate('Could not send your request. Please try again.'))}
          </Text>
        )}
      </Stack>
    </Paper>
  );
}

function BookNew() {
  const queryClient = useQueryClient();
  const [open, setOpen] = useState(false);
  const slots = useQuery({
    queryKey: keys.availability,
    queryFn: ({ signal }) =>
      get<{ available: boolean; reason: string | null; slots: { start: string; label: string }[] }>(
        '/client-portal/availability',
        'Could not load open times.',
        signal,
      ),
    enabled: open,
    staleTime: Infinity,
  });
  const book = useMutation({
    mutationFn: (start: string) =>
      send('POST', '/client-portal/appointments/book', { slot_start: start }, 'Could not send your request. Please try again.'),
    onSuccess: () => {
      setOpen(false);
      void queryClient.invalidateQueries({ queryKey: keys.appointments });
      void queryClient.invalidateQueries({ queryKey: keys.availability });
    },
  });
  if (!open)
    return (
      <Button variant="light" onClick={() => setOpen(true)}>
        {translate('Request a new appointment')}
      </Button>
    );
  return (
    <Paper withBorder radius="md" p="md">
      <Stack gap="sm">
        <Text fw={600}>{translate('Choose a time')}</Text>
        {slots.isPending && <Loader size="sm" aria-label={translate('Loading…')} />}
        {slots.isError && (
          <LoadFailed message={failureText(slots.error, translate('Could not load open times.'))} onRetry={() => void slots.refetch()} />
        )}
        {slots.data && slots.data.slots.length === 0 && (
          <Text size="sm" c="dimmed">
            {slots.data.reason === 'no_hours'
              ? translate(
                  'Your clinician hasn\'t published open times yet. Use "Request cancel or reschedule" on an existing appointment, or message them.',
                )
              : translate('No open times are available right now. Please check back later or message your clinician.')}
          </Text>
        )}
        {slots.data &&
          slotsByDay(slots.data.slots, currentLocale())
            .slice(0, 5)
            .map(([day, list]) => (
              <div key={day}>
                <Text size="sm" fw={600} mb={4}>
                  {day}
                </Text>
                <Group gap={6}>
                  {list.map((slot) => (
                    <Button
                      key={slot.start}
                      size="xs"
                      variant="default"
                      loading={book.isPending && book.variables === slot.start}
                      onClick={() => book.mutate(slot.start)}
                    >
                      {new Date(slot.start).toLocaleTimeString(currentLocale(), { hour: 'numeric', minute: '2-digit' })}
                    </Button>
                  ))}
                </Group>
              </div>
            ))}
        {book.isError && (
          <Text size="sm" c="red" role="alert">
            {failureText(book.error, translate('Could not send your request. Please try again.'))}
          </Text>
        )}
        <Button variant="subtle" size="xs" onClick={() => setOpen(false)}>
          {translate('Cancel')}
        </Button>
      </Stack>
    </Paper>
  );
}

/** "/client/appointments": upcoming with their change requests, a new request, and past sessions. */
export function ClientAppointments() {
  const list = useQuery({
    queryKey: keys.appointments,
    queryFn: ({ signal }) => get<PortalAppointments>('/client-portal/appointments', 'Could not load your appointments.', signal),
  });
  const now = Date.now();
  const upcoming = list.data?.appointments.filter((a) => Date.parse(a.scheduled_start) >= now) ?? [];
  const past = (list.data?.appointments.filter((a) => Date.parse(a.scheduled_start) < now) ?? []).reverse();
  return (
    <Stack gap="md" maw={720}>
      <Title order={1} size="h2">
        {translate('Appointments')}
      </Title>
      {list.isPending && <Loader aria-label={translate('Loading…')} />}
      {list.isError && (
        <LoadFailed message={failureText(list.error, translate('Could not load your appointments.'))} onRetry={() => void list.refetch()} />
      )}
      {list.data && (
        <>
          <Title order={2} size="h4">
            {translate('Upcoming')}
          </Title>
          {upcoming.length === 0 && (
            <Text size="sm" c="dimmed">
              {translate('No upcoming appointments.')}
            </Text>
          )}
          {upcoming.map((a) => (
            <UpcomingCard key={a.id} appointment={a} data={list.data} />
          ))}
          <BookNew />
          {past.length > 0 && (
            <>
              <Title order={2} size="h4">
                {translate('Past')}
              </Title>
              {past.slice(0, 20).map((a) => (
                <Text key={a.id} size="sm" c="dimmed">
                  {formatInstant(a.scheduled_start, WHEN)}
                </Text>
              ))}
            </>
          )}
        </>
      )}
    </Stack>
  );
}

export default ClientAppointments;
