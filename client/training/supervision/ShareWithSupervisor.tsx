import { Alert, Button, Card, Group, Stack, Text, TextInput } from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { failureText } from '../../core/api';
import { PUBLIC_WEB_ORIGIN } from '../../core/config';
import { phrase, translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import { formatInstant } from '../../core/lib/dates';
import { LoadFailed } from '../../core/ui/LoadFailed';
import { ServiceText } from '../../core/ui/ServiceText';
import { createShareLink, fetchShareLinks, revokeShareLink, supervisionKeys } from './api';
import type { NewShareLink, ShareLink } from './types';

/** The link the service answered with, else one built on the public web origin. */
export function shareAddress(answer: NewShareLink, origin: string = PUBLIC_WEB_ORIGIN): string | null {
  if (answer.url) return answer.url;
  return answer.token ? `${origin.replace(/\/+$/, '')}/supervision-share/${encodeURIComponent(answer.token)}` : null;
}

const linkName = (link: ShareLink) => link.supervisor_name || link.supervisor_email || link.label || translate('Share link');

/** A private link for the supervisor: no account, the queued questions only, revocable. */
export function ShareWithSupervisor() {
  const queryClient = useQueryClient();
  const links = useQuery({ queryKey: supervisionKeys.links, queryFn: ({ signal }) => fetchShareLinks(signal) });
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [status, setStatus] = useState<{ ok: boolean; text: string; url?: string } | null>(null);
  const reload = () => void queryClient.invalidateQueries({ queryKey: supervisionKeys.links });

  const create = useMutation({
    mutationFn: (sendEmail: boolean) =>
      createShareLink({ supervisor_name: name.trim(), supervisor_email: email.trim(), send_email: sendEmail }),
    onSuccess: async (answer) => {
      const url = shareAddress(answer);
      const copied = url ? await copyText(url) : false;
      // A link that could not be copied is not said to be; it is shown either way, to copy by hand.
      const text = answer.emailed
        ? copied
          ? translate('Link emailed to your supervisor (and copied).')
          : translate('Link emailed to your supervisor.')
        : copied
          ? translate('Link copied — send it to your supervisor.')
          : translate('Copy this link and send it to your supervisor.');
      setStatus({ ok: true, text, url: url ?? undefined });
      reload();
    },
    onError: (failure) => setStatus({ ok: false, text: failureText(failure, phrase('Could not create the link')) }),
  });
  const revoke = useMutation({
    mutationFn: revokeShareLink,
    onSettled: reload,
    onError: (failure) => setStatus({ ok: false, text: failureText(failure, phrase('Could not revoke the link.')) }),
  });
  const active = (links.data ?? []).filter((link) => !link.revoked_at);

  return (
    <Card withBorder radius="lg" padding="lg" component="section" aria-label={translate('Share with my supervisor')}>
      <Stack gap="sm">
        <Stack gap={2}>
          <Text fw={600}>{translate('Share with my supervisor')}</Text>
          <Text size="xs" c="dimmed">
            {translate('Your supervisor gets a private link — no account needed. They see your queued questions and can reply.')}
          </Text>
        </Stack>
        <TextInput
          label={translate('Supervisor name')}
          value={name}
          onChange={(event) => setName(event.currentTarget.value)}
          maxLength={120}
        />
        <TextInput
          label={translate('Supervisor e-mail')}
          type="email"
          value={email}
          onChange={(event) => setEmail(event.currentTarget.value)}
          maxLength={254}
        />
        <Group gap="xs">
          <Button size="xs" onClick={() => create.mutate(false)} loading={create.isPending && create.variables === false}>
            {translate('Copy link')}
          </Button>
          <Button
            size="xs"
            variant="default"
            disabled={!email.trim()}
            onClick={() => create.mutate(true)}
            loading={create.isPending && create.variables === true}
          >
            {translate('Email it')}
          </Button>
        </Group>
        {status && (
          <Alert color={status.ok ? 'teal' : 'red'} role={status.ok ? 'status' : 'alert'} withCloseButton onClose={() => setStatus(null)}>
            <Stack gap={4}>
              <Text size="sm">{status.text}</Text>
              {status.url && (
                <Text size="xs" style={{ wordBreak: 'break-all' }} data-testid="share-url">
                  {status.url}
                </Text>
              )}
            </Stack>
          </Alert>
        )}
        <Stack gap={6}>
          <Text size="sm" fw={600}>
            {translate('Active links')}
          </Text>
          {links.isPending ? (
            <Text size="sm" c="dimmed">
              {translate('Loading…')}
            </Text>
          ) : links.isError ? (
            <LoadFailed
              message={failureText(links.error, phrase('Could not load your share links.'))}
              onRetry={() => void links.refetch()}
            />
          ) : active.length === 0 ? (
            <Text size="sm" c="dimmed">
              {translate('No active links.')}
            </Text>
          ) : (
            active.map((link) => (
              <Group key={link.id} justify="space-between" wrap="nowrap" data-testid="share-link">
                <Stack gap={0} style={{ minWidth: 0 }}>
                  <Text size="sm" truncate>
                    <ServiceText>{linkName(link)}</ServiceText>
                  </Text>
                  <Text size="xs" c="dimmed">
                    {translate('expires {date}', { date: formatInstant(link.expires_at, { dateStyle: 'medium' }) })}
                  </Text>
                </Stack>
                <Button size="compact-xs" variant="subtle" color="red" onClick={() => revoke.mutate(link.id)}>
                  {translate('Revoke')}
                </Button>
              </Group>
            ))
          )}
        </Stack>
      </Stack>
    </Card>
  );
}
