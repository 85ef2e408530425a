import { Button, Loader, Paper, PasswordInput, Select, Stack, Switch, Text, Title } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { LanguagePicker } from '../../core/i18n/LanguagePicker';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { get, keys, send, type PortalSettings } from './portalApi';
import { CRISIS_LINES, rememberCountry } from './resources.logic';

const SWITCHES: [keyof PortalSettings, string][] = [
  ['notification_email_enabled', phrase('Email notifications')],
  ['notification_sms_enabled', phrase('Text message notifications')],
  ['appointment_reminders_enabled', phrase('Appointment reminders')],
  ['assessment_reminders_enabled', phrase('Check-in reminders')],
  ['homework_reminders_enabled', phrase('Practice reminders')],
];

/** "/client/settings": reminders, the location the safety page uses, and the language. */
export function ClientSettings() {
  const queryClient = useQueryClient();
  const settings = useQuery({
    queryKey: keys.settings,
    queryFn: async ({ signal }) => {
      const answer = await get<{ client: PortalSettings }>('/client-portal/settings', 'Could not load your settings.', signal);
      rememberCountry(answer.client.country);
      return answer.client;
    },
  });
  const save = useMutation({
    mutationFn: (change: Partial<PortalSettings>) =>
      send<{ client: PortalSettings }>('PUT', '/client-portal/settings', change, 'Could not save your settings.'),
    // Switches move at once and move back when the service refuses.
    onMutate: (change) => {
      const before = queryClient.getQueryData<PortalSettings>(keys.settings);
      if (before) queryClient.setQueryData(keys.settings, { ...before, ...change });
      return before;
    },
    onError: (_e, _c, before) => before && queryClient.setQueryData(keys.settings, before),
    onSuccess: (answer) => {
      rememberCountry(answer.client.country);
      queryClient.setQueryData(keys.settings, answer.client);
    },
  });
  return (
    <Stack gap="md" maw={640}>
      <Title order={1} size="h2">
        {translate('Settings')}
      </Title>
      {settings.isPending && <Loader aria-label={translate('Loading…')} />}
      {settings.isError && (
        <LoadFailed
          message={failureText(settings.error, translate('Could not load your settings.'))}
          onRetry={() => void settings.refetch()}
        />
      )}
      {settings.data && (
        <Paper withBorder radius="md" p="md">
          <Stack gap="sm">
            {SWITCHES.map(([key, label]) => (
              <Switch
                key={key}
                label={translate(label)}
                checked={Boolean(settings.data[key])}
                onChange={(e) => save.mutate({ [key]: e.currentTarget.checked })}
              />
            ))}
            <Select
              label={translate('Where you are')}
              description={translate('The safety page shows the crisis and emergency numbers for this country.')}
              allowDeselect={false}
              value={settings.data.country}
              data={Object.entries(CRISIS_LINES).map(([code, entry]) => ({ value: code, label: translate(entry.name) }))}
              onChange={(value) => value && save.mutate({ country: value })}
            />
            {save.isError && (
              <Text size="sm" c="red" role="alert">
                {failureText(save.error, translate('Could not save your settings.'))}
              </Text>
            )}
          </Stack>
        </Paper>
      )}
      <LanguagePicker />
      <SecuritySection />
    </Stack>
  );
}

/** Password, other devices and sessions; part of Settings and its own page at "/client/security". */
function SecuritySection() {
  const queryClient = useQueryClient();
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [confirm, setConfirm] = useState('');
  const [note, setNote] = useState<{ ok: boolean; text: string } | null>(null);
  const sessions = useQuery({
    queryKey: keys.sessions,
    queryFn: ({ signal }) =>
      get<{ sessions: { id: string; created_at: string; current: boolean }[] }>(
        '/client-auth/account/sessions',
        'Could not load your sessions.',
        signal,
      ),
  });
  const change = useMutation({
    mutationFn: () =>
      send('POST', '/client-auth/account/change-password', { current_password: current, new_password: next }, 'Could not change password.'),
    onSuccess: () => {
      setCurrent('');
      setNext('');
      setConfirm('');
      setNote({ ok: true, text: translate('Your password has been changed.') });
    },
    onError: (error) => setNote({ ok: false, text: failureText(error, translate('Could not change password.')) }),
  });
  const everywhere = useMutation({
    mutationFn: () => send('POST', '/client-auth/account/sign-out-everywhere', {}, 'Could not sign out other devices.'),
    onSuccess: () => {
      setNote({ ok: true, text: translate('Signed out of every other device.') });
      void queryClient.invalidateQueries({ queryKey: keys.sessions });
    },
    onError: (error) => setNote({ ok: false, text: failureText(error, translate('Could not sign out other devices.')) }),
  });
  const submit = () => {
    if (next.length < 8) return setNote({ ok: false, text: translate('Password must be at least 8 characters.') });
    if (next !== confirm) return setNote({ ok: false, text: translate('Passwords do not match.') });
    change.mutate();
  };
  return (
    <Paper withBorder radius="md" p="md">
      <Stack gap="sm">
        <Title order={2} size="h4">
          {translate('Security')}
        </Title>
        <PasswordInput
          label={translate('Current password')}
          autoComplete="current-password"
          value={current}
          onChange={(e) => setCurrent(e.currentTarget.value)}
        />
        <PasswordInput
          label={translate('New password')}
          autoComplete="new-password"
          value={next}
          onChange={(e) => setNext(e.currentTarget.value)}
        />
        <PasswordInput
          label={translate('Confirm password')}
          autoComplete="new-password"
          value={confirm}
          onChange={(e) => setConfirm(e.currentTarget.value)}
        />
        <Button onClick={submit} loading={change.isPending} disabled={!current || !next}>
          {translate('Change password')}
        </Button>
        {note && (
          <Text size="sm" c={note.ok ? 'teal' : 'red'} role={note.ok ? 'status' : 'alert'}>
            {note.text}
          </Text>
        )}
        <Text size="sm" fw={600} mt="sm">
          {translate('Signed-in devices')}
        </Text>
        {sessions.isError && (
          <LoadFailed
            message={failureText(sessions.error, translate('Could not load your sessions.'))}
            onRetry={() => void sessions.refetch()}
          />
        )}
        {sessions.data?.sessions.map((s) => (
          <Text key={s.id} size="sm" c="dimmed">
            {translate('Signed in {date}', { date: formatInstant(s.created_at) })}
            {s.current ? ` · ${translate('this device')}` : ''}
          </Text>
        ))}
        <Text size="xs" c="dimmed">
          {translate('Other devices are signed out at once. This cannot be undone.')}
        </Text>
        <Button variant="default" color="red" loading={everywhere.isPending} onClick={() => everywhere.mutate()}>
          {translate('Sign out everywhere else')}
        </Button>
      </Stack>
    </Paper>
  );
}

export function ClientSecurity() {
  return (
    <Stack gap="md" maw={640}>
      <SecuritySection />
    </Stack>
  );
}

/** The service names each action in English; these are the ones it writes. */
export const ACTIVITY_PHRASES = [
  phrase('Sent a message'),
  phrase('Uploaded a document'),
  phrase('Changed settings'),
  phrase('Asked for an appointment'),
  phrase('Asked to change an appointment'),
  phrase('Submitted a form'),
  phrase('Viewed appointments'),
];

/** "/client/activity": what was done in this portal account, newest first. */
export function ClientActivity() {
  const list = useQuery({
    queryKey: keys.activity,
    queryFn: ({ signal }) =>
      get<{ activity: { action: string; created_at: string }[] }>(
        '/client-portal/activity',
        "We couldn't load your activity. Please try again.",
        signal,
      ),
  });
  return (
    <Stack gap="md" maw={640}>
      <Title order={1} size="h2">
        {translate('Activity')}
      </Title>
      {list.isPending && <Loader aria-label={translate('Loading…')} />}
      {list.isError && (
        <LoadFailed
          message={failureText(list.error, translate("We couldn't load your activity. Please try again."))}
          onRetry={() => void list.refetch()}
        />
      )}
      {list.data?.activity.length === 0 && (
        <Text size="sm" c="dimmed">
          {translate('Nothing yet.')}
        </Text>
      )}
      {list.data?.activity.map((row, i) => (
        <Text key={i} size="sm">
          {formatInstant(row.created_at)} · {translate(row.action)}
        </Text>
      ))}
    </Stack>
  );
}
