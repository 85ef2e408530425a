import { Button, Card, Group, Paper, Stack, Text, Title } from '@mantine/core';
import { translate } from '../i18n';
import { isDesktopHost } from './host';
import { useDesktopUpdater, type DesktopUpdater } from './update';

/** "App updates" in the Settings page: a manual check and install, desktop host only. */
export function UpdateSettingsCard() {
  const updater = useDesktopUpdater(false);
  return <UpdateSettingsCardView updater={updater} />;
}

export function UpdateSettingsCardView({ updater }: { updater: DesktopUpdater }) {
  if (!isDesktopHost()) return null;
  const { state, message, progress, summary } = updater;
  const busy = state === 'checking' || state === 'installing';

  const status =
    state === 'latest'
      ? translate('Nuvo is up to date')
      : updater.offer
        ? summary.version
          ? translate('Nuvo {version} is ready', { version: summary.version })
          : translate('A Nuvo update is ready')
        : translate('Desktop updater is ready');
  const detail =
    progress || (message ? translate(message) : '') || translate('Nuvo checks quietly on launch. You can also check manually here.');

  return (
    <Card withBorder padding="lg" radius="md">
      <Stack gap="sm">
        <Title order={3}>{translate('App updates')}</Title>
        <Text size="sm" c="dimmed">
          {translate('Keep Nuvo Desktop current without downloading the installer from the website again.')}
        </Text>
        <Paper withBorder p="sm" radius="sm" role="status" aria-live="polite">
          <Text fw={600}>{status}</Text>
          <Text size="sm">{detail}</Text>
        </Paper>
        <Group gap="xs">
          <Button variant="default" disabled={busy} onClick={() => void updater.check(false)}>
            {state === 'checking' ? translate('Checking...') : translate('Check for updates')}
          </Button>
          {state === 'available' && (
            <Button disabled={busy} onClick={() => void updater.install()}>
              {translate('Install update')}
            </Button>
          )}
        </Group>
      </Stack>
    </Card>
  );
}
