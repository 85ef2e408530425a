import { Alert, Button, Divider, Stack, Text } from '@mantine/core';
import { useEffect, useRef, useState } from 'react';
import type { OAuthConfig } from '../auth/oauth';
import { translate } from '../i18n';
import { openExternal } from '../lib/links';
import {
  BrowserSignInAbandoned,
  BrowserSignInError,
  type BrowserSignInState,
  type BrowserSignInResult,
  runBrowserSignIn,
  type SignInProvider,
  sleep,
} from './browserSignIn';

/**
 * The desktop window's way in through the system browser: one button per enabled identity
 * provider and "Continue in browser". The flow itself is in browserSignIn.ts.
 */
export function DesktopBrowserSignIn({
  providers,
  onSignedIn,
}: {
  providers: OAuthConfig;
  /** Takes the session (no refresh token comes with it) and moves on. */
  onSignedIn: (result: BrowserSignInResult) => void;
}) {
  const [state, setState] = useState<BrowserSignInState>('idle');
  const [error, setError] = useState<string | null>(null);
  const flow = useRef<AbortController | null>(null);

  // Leaving the page abandons the poll; the ticket simply expires on the service.
  useEffect(() => () => flow.current?.abort(), []);

  const start = async (provider: SignInProvider | null) => {
    flow.current?.abort();
    const controller = new AbortController();
    flow.current = controller;
    setError(null);
    try {
      const result = await runBrowserSignIn(provider, {
        fetch: (input, init) => fetch(input, init),
        openExternal,
        sleep,
        now: () => Date.now(),
        onState: setState,
        signal: controller.signal,
      });
      setState('complete');
      onSignedIn(result);
    } catch (failure) {
      if (failure instanceof BrowserSignInAbandoned || controller.signal.aborted) return;
      setState('idle');
      // The flow's own failures are sentences for the user; a failed request's text ("Failed
      // to fetch", "Load failed") is the browser's jargon, so it gets the general sentence.
      const text = failure instanceof BrowserSignInError ? failure.message.trim() : '';
      setError(text || translate('Browser sign-in failed.'));
    }
  };

  const busy = state === 'opening' || state === 'waiting';
  const browserLabel =
    state === 'opening'
      ? translate('Opening browser...')
      : state === 'waiting'
        ? translate('Waiting for browser approval...')
        : translate('Continue in browser');

  return (
    <Stack gap="sm">
      {providers.google.enabled && (
        <Button variant="white" color="dark" size="md" disabled={busy} onClick={() => void start('google')}>
          {translate('Continue with Google')}
        </Button>
      )}
      {providers.apple.enabled && (
        <Button variant="white" color="dark" size="md" disabled={busy} onClick={() => void start('apple')}>
          {translate('Continue with Apple')}
        </Button>
      )}
      <Button variant="light" size="md" disabled={busy} loading={false} onClick={() => void start(null)}>
        {browserLabel}
      </Button>
      <Text size="xs" c="dimmed" ta="center">
        {translate('Use your already signed-in browser session, then return here.')}
      </Text>
      {error && (
        <Alert color="red" variant="light" role="alert">
          {error}
        </Alert>
      )}
      <Divider label={translate('or use your email')} labelPosition="center" />
    </Stack>
  );
}
