import { ActionIcon, Alert, Button, CopyButton, Group, Paper, Stack, Text, TextInput, Title, Tooltip } from '@mantine/core';
import { IconCheck, IconCopy } from '@tabler/icons-react';
import { useState } from 'react';
import { PUBLIC_WEB_ORIGIN } from '../../core/config';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { createShareLink, revokeShareLink } from './api';
import { shareUrl } from './hours.logic';
import type { ShareLink } from './types';

/** Supervisor share links: read-only totals for 30 days, revocable. */
export function ShareLinks({ links, onChanged }: { links: ShareLink[]; onChanged(): void }) {
  const { confirm, prompt, dialogs } = useDialogs();
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const create = async () => {
    const label = await prompt({
      title: translate('Supervisor share link'),
      label: translate('Label (optional)'),
      message: translate('The link shows your totals, never notes or client details, for 30 days.'),
      confirmLabel: translate('Create link'),
    });
    if (label === null) return;
    setBusy(true);
    setError(null);
    try {
      await createShareLink(label.trim());
      onChanged();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not create a share link.'));
    } finally {
      setBusy(false);
    }
  };

  const revoke = async (link: ShareLink) => {
    if (
      !(await confirm({
        title: translate('Revoke'),
        message: translate('Revoke this share link?'),
        confirmLabel: translate('Revoke'),
        danger: true,
      }))
    )
      return;
    try {
      await revokeShareLink(link.id);
      onChanged();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : translate('Could not revoke the share link.'));
    }
  };

  return (
    <Paper withBorder p="md" radius="md">
      <Group justify="space-between" mb="sm">
        <Title order={4}>{translate('Supervisor share links')}</Title>
        <Button size="xs" onClick={() => void create()} loading={busy}>
          {translate('Supervisor share link')}
        </Button>
      </Group>
      <Stack gap="xs">
        {links.length === 0 && <Text c="dimmed">{translate('No active share links.')}</Text>}
        {links.map((link) => {
          const url = shareUrl(PUBLIC_WEB_ORIGIN, link.token);
          return (
            <Group key={link.id} justify="space-between" wrap="nowrap" data-testid="share-link">
              <Stack gap={0} style={{ minWidth: 0, flex: 1 }}>
                <Text fw={600}>{link.label || translate('Unlabeled link')}</Text>
                <Text size="xs" c="dimmed">
                  {translate('Expires {date}', { date: formatInstant(link.expires_at, { dateStyle: 'medium' }) })}
                </Text>
                <TextInput value={url} readOnly size="xs" aria-label={translate('Share link')} data-testid="share-url" />
              </Stack>
              <CopyButton value={url}>
                {({ copied, copy }) => (
                  <Tooltip label={copied ? translate('Copied') : translate('Copy link')}>
                    <ActionIcon variant="subtle" onClick={copy} aria-label={translate('Copy link')}>
                      {copied ? <IconCheck size={16} /> : <IconCopy size={16} />}
                    </ActionIcon>
                  </Tooltip>
                )}
              </CopyButton>
              <Button size="xs" variant="light" color="red" onClick={() => void revoke(link)}>
                {translate('Revoke')}
              </Button>
            </Group>
          );
        })}
        {error && (
          <Alert color="red" role="alert">
            {error}
          </Alert>
        )}
      </Stack>
      {dialogs}
    </Paper>
  );
}
