import { Button, Card, Group, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../i18n';
import { isDesktopHost } from './host';
import { useDesktopUpdater, type DesktopUpdater } from './update';
import type { UpdaterState } from './update.logic';

const SHOWN_IN: readonly UpdaterState[] = ['available', 'installing', 'installed', 'error'];

/**
 * The update offer at the bottom left of the application frame, mounted once. It checks
 * quietly on start; dismissing hides it for that version until the program restarts.
 */
export function UpdatePrompt() {
  const updater = useDesktopUpdater(true);
  return <UpdatePromptCard updater={updater} />;
}

export function UpdatePromptCard({ updater }: { updater: DesktopUpdater }) {
  const [dismissed, setDismissed] = useState<string | null>(null);
  const { state, message, progress, summary } = updater;

  if (!isDesktopHost() || !SHOWN_IN.includes(state) || summary.version === dismissed) return null;

  const heading =
    state === 'error'
      ? translate('Could not update Nuvo')
      : state === 'installing'
        ? translate('Updating Nuvo')
        : summary.version
          ? translate('Nuvo {version} is ready', { version: summary.version })
          : translate('A Nuvo update is ready');
  const text = progress || (message ? translate(message) : '') || translate('Install it here. No website download needed.');

  return (
    <Card
      role="status"
      aria-live="polite"
      withBorder
      shadow="md"
      padding="md"
      radius="md"
      style={{ position: 'fixed', left: 16, bottom: 16, width: 340, zIndex: 300 }}
    >
      <Stack gap="xs">
        <Text fw={600}>{heading}</Text>
        <Text size="sm">{text}</Text>
        {summary.notes && (
          <Text size="sm" c="dimmed" lineClamp={2}>
            {summary.notes}
          </Text>
        )}
        {state !== 'installing' && (
          <Group gap="xs" justify="flex-end">
            {state === 'available' && <Button onClick={() => void updater.install()}>{translate('Install update')}</Button>}
            <Button variant="default" onClick={() => setDismissed(summary.version)}>
              {state === 'installed' ? translate('Close') : translate('Later')}
            </Button>
          </Group>
        )}
      </Stack>
    </Card>
  );
}
