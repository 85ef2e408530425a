import { Alert, Button, Card, Group, Stack, Text, Title } from '@mantine/core';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { DateTime } from 'luxon';
import { useEffect, useState } from 'react';
import { useSearchParams } from 'react-router';
import { apiBase, isTokenMode } from '../../core/api';
import { pageNavigation } from '../../core/api/navigation';
import { phrase, translate } from '../../core/i18n';
import { useDialogs } from '../../core/lib/dialogs';
import { openExternal } from '../../core/lib/links';
import { checkGoogleStatus, disconnectGoogle, fetchGoogleStatus, scheduleKeys, startGoogleConnect } from './api';

export interface Notice {
  text: string;
  color: string;
}

/** What the service's word in "?google=" means; an unknown word is a failure, never a success. */
const GOOGLE_RESULTS: Record<string, Notice> = {
  connected: { text: phrase('Google Calendar connected.'), color: 'teal' },
  denied: { text: phrase('Connection cancelled.'), color: 'gray' },
  norefresh: { text: phrase('Google didn’t return access. Try again and choose your account fresh.'), color: 'orange' },
  unconfigured: { text: phrase('Google Calendar sync isn’t turned on yet.'), color: 'orange' },
  error: { text: phrase('Something went wrong connecting Google Calendar.'), color: 'red' },
  badstate: { text: phrase('The connection link expired. Try again.'), color: 'orange' },
  nocode: { text: phrase('Google didn’t complete the connection. Try again.'), color: 'orange' },
};

export function connectionNotice(word: string): Notice {
  const notice = Object.hasOwn(GOOGLE_RESULTS, word) ? GOOGLE_RESULTS[word]! : GOOGLE_RESULTS.error!;
  return { text: translate(notice.text), color: notice.color };
}

/**
 * The connection's result comes back as "?google=<word>": said once, then taken out of the
 * address so a reload or a shared link does not say it again. A new connection has new events,
 * so the schedule and the connection state are fetched afresh.
 */
export function useConnectionResult(say: (notice: Notice) => void): void {
  const [search, setSearch] = useSearchParams();
  const queryClient = useQueryClient();
  const word = search.get('google');
  useEffect(() => {
    if (!word) return;
    say(connectionNotice(word));
    void queryClient.invalidateQueries({ queryKey: scheduleKeys.google });
    void queryClient.invalidateQueries({ queryKey: scheduleKeys.items });
    const next = new URLSearchParams(search);
    next.delete('google');
    setSearch(next, { replace: true });
  }, [word, say, search, setSearch, queryClient]);
}

/** The outside calendar's place in the scheduling settings: connect, see the account, disconnect. */
export function OutsideCalendarSection() {
  const queryClient = useQueryClient();
  const { confirm, dialogs } = useDialogs();
  // Coming back from the browser where the consent was given is a focus: look again then.
  const status = useQuery({ queryKey: scheduleKeys.google, queryFn: fetchGoogleStatus, refetchOnWindowFocus: true });
  const [notice, setNotice] = useState<Notice | null>(null);
  const [busy, setBusy] = useState(false);
  useConnectionResult(setNotice);

  const connect = async () => {
    setBusy(true);
    if (isTokenMode()) {
      // The desktop window's session is a bearer token no page load carries: the service hands
      // over the consent address, which opens in the system browser.
      try {
        const answer = await startGoogleConnect();
        if (!answer?.url) setNotice(connectionNotice('unconfigured'));
        else if (await openExternal(answer.url)) {
          setNotice({ text: translate('Finish connecting in your browser, then come back here.'), color: 'blue' });
        } else setNotice(connectionNotice('error'));
      } catch (error) {
        setNotice({ text: error instanceof Error && error.message ? error.message : connectionNotice('error').text, color: 'red' });
      } finally {
        setBusy(false);
      }
      return;
    }
    // The connection starts with a page load, which cannot renew a lapsed session the way a call
    // does: one call first makes sure the session the service sees is a live one.
    // A check that fails is a failure to say, not a sign that the connection is switched off.
    let fresh;
    try {
      fresh = await checkGoogleStatus();
    } catch (error) {
      setBusy(false);
      setNotice({ text: error instanceof Error && error.message ? error.message : connectionNotice('error').text, color: 'red' });
      return;
    }
    if (!fresh.configured) {
      setBusy(false);
      setNotice(connectionNotice('unconfigured'));
      return;
    }
    pageNavigation.assign(`${apiBase()}/google/connect`);
  };

  const disconnect = async () => {
    const sure = await confirm({
      title: translate('Disconnect Google Calendar'),
      message: translate('Its events will leave your schedule. Your events in Google are not changed.'),
      confirmLabel: translate('Disconnect'),
    });
    if (!sure) return;
    setBusy(true);
    try {
      await disconnectGoogle();
      setNotice({ text: translate('Google Calendar disconnected.'), color: 'gray' });
    } catch (error) {
      setNotice({ text: error instanceof Error && error.message ? error.message : translate('Could not update that.'), color: 'red' });
    } finally {
      setBusy(false);
      void queryClient.invalidateQueries({ queryKey: scheduleKeys.google });
      void queryClient.invalidateQueries({ queryKey: scheduleKeys.items });
    }
  };

  const alert = notice && (
    <Alert color={notice.color} role="status" withCloseButton onClose={() => setNotice(null)}>
      {notice.text}
    </Alert>
  );
  // Hidden while the service has no connection to offer, except to say how a try just ended.
  if (!status.data?.configured)
    return alert ? (
      <Card withBorder radius="md" p="md">
        {alert}
      </Card>
    ) : null;
  const since = status.data.connected_at ? DateTime.fromISO(status.data.connected_at) : null;
  return (
    <Card withBorder radius="md" p="md" data-testid="outside-calendar">
      <Title order={4} mb="sm">
        {translate('Google Calendar')}
      </Title>
      {dialogs}
      <Stack gap="sm">
        {alert}
        <Text size="sm" c="dimmed">
          {translate('Events from your Google calendars show on your schedule as busy time. They are read-only here.')}
        </Text>
        {status.data.connected ? (
          <Group justify="space-between">
            <div>
              <Text size="sm" fw={600}>
                {translate('Connected as {email}', { email: status.data.email ?? '' })}
              </Text>
              {since?.isValid && (
                <Text size="xs" c="dimmed">
                  {translate('Since {date}', { date: since.toLocaleString(DateTime.DATE_MED) })}
                </Text>
              )}
            </div>
            <Button variant="default" size="xs" loading={busy} onClick={() => void disconnect()}>
              {translate('Disconnect')}
            </Button>
          </Group>
        ) : (
          <Group>
            <Button size="xs" loading={busy} onClick={() => void connect()}>
              {translate('Connect Google Calendar')}
            </Button>
          </Group>
        )}
      </Stack>
    </Card>
  );
}
