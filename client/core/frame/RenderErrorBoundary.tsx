import { Button, Center, Code, Group, Loader, Paper, Stack, Text, Title } from '@mantine/core';
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { isNativeMobile } from '../mobile/shell';
import { translate } from '../i18n';
import { readStorage, writeStorage } from '../lib/storage';
import { errorText, LAST_RELOAD_KEY, looksLikeStaleApp, mayReload, RELOAD_DELAY_MS } from './renderError.logic';

/** Full page loads, in one object so tests can watch them; jsdom cannot reload. */
export const pageReload = {
  reload(): void {
    window.location.reload();
  },
  assign(url: string): void {
    window.location.assign(url);
  },
};

interface Props {
  children: ReactNode;
  /** A new value (the path) clears a shown error, so moving on leaves the broken page behind. */
  resetKey?: string;
}

type State = { error: null; reloading: false; key?: string } | { error: unknown; reloading: boolean; key?: string };

export class RenderErrorBoundary extends Component<Props, State> {
  override state: State = { error: null, reloading: false, key: this.props.resetKey };

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (props.resetKey !== state.key) return { error: null, reloading: false, key: props.resetKey };
    return null;
  }

  static getDerivedStateFromError(error: unknown): Partial<State> {
    const reloading = looksLikeStaleApp(error) && mayReload(readStorage(LAST_RELOAD_KEY, 'session'), Date.now());
    return { error, reloading };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    if (this.state.reloading) {
      writeStorage(LAST_RELOAD_KEY, String(Date.now()), 'session');
      window.setTimeout(() => pageReload.reload(), RELOAD_DELAY_MS);
      return;
    }
    console.error('[nuvo] rendering failed', error, info.componentStack);
  }

  override render() {
    const { error, reloading } = this.state;
    if (error === null) return this.props.children;
    if (reloading) {
      return (
        <Center mih="100dvh" component="main">
          <Stack align="center" gap="sm" role="status">
            <Loader />
            <Title order={1} fz={22}>
              {translate('Refreshing Nuvo')}
            </Title>
            <Text c="dimmed">{translate('One moment while the latest app version loads.')}</Text>
          </Stack>
        </Center>
      );
    }
    const loginPath = isNativeMobile() ? '/m/login' : '/login';
    return (
      <Center mih="100dvh" px="md" component="main">
        <Paper withBorder radius="lg" p="xl" maw={520} w="100%" bg="var(--nuvo-surface)" role="alert">
          <Stack gap="md">
            <Title order={1} fz={22}>
              {translate('The interface hit a rendering error')}
            </Title>
            <Text c="var(--nuvo-soft-text)">
              {translate('This is a UI problem, not a data loss problem. Your session data should still be intact.')}
            </Text>
            <Code block style={{ whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}>
              {errorText(error)}
            </Code>
            <Group justify="flex-end">
              <Button variant="default" onClick={() => pageReload.assign(loginPath)}>
                {translate('Go to login')}
              </Button>
              <Button onClick={() => pageReload.reload()}>{translate('Reload Nuvo')}</Button>
            </Group>
          </Stack>
        </Paper>
      </Center>
    );
  }
}
