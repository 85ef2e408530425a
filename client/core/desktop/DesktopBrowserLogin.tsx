import { Alert, Button, Center, Loader, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { jsonObject } from '../api/errors';
import { apiBase } from '../api/platform';
import { useAuth } from '../auth/AuthProvider';
import { AuthLayout } from '../auth/pages/AuthLayout';
import { translate } from '../i18n';
import { ServiceText } from '../ui/ServiceText';

/** Where a browser that is not signed in goes first; it comes back here after signing in. */
export function signInPathFor(code: string, provider: string | null): string {
  let path = `/login?desktop_login_code=${encodeURIComponent(code)}`;
  if (provider) path += `&provider=${encodeURIComponent(provider)}`;
  return path;
}

function signInLabel(provider: string | null): string {
  if (provider === 'google') return translate('Continue to Google sign-in');
  if (provider === 'apple') return translate('Continue to Apple sign-in');
  return translate('Continue to sign in');
}

/**
 * "/desktop-login", opened in the system browser by the desktop window: the browser's own
 * clinician session approves the desktop's sign-in ticket named by "code".
 */
export function DesktopBrowserLogin() {
  const [params] = useSearchParams();
  const code = params.get('code') ?? '';
  const provider = params.get('provider');
  const { therapist, isLoading } = useAuth();
  const [busy, setBusy] = useState(false);
  const [approved, setApproved] = useState(false);
  const [error, setError] = useState<string | null>(null);

  if (code === '') {
    return (
      <AuthLayout title={translate('Desktop sign-in link is missing')}>
        <Text>{translate('Return to Nuvo Desktop and start browser sign-in again.')}</Text>
      </AuthLayout>
    );
  }

  if (isLoading) {
    return (
      <Center mih="100dvh">
        <Loader aria-label={translate('Loading')} />
      </Center>
    );
  }

  if (!therapist) {
    return (
      <AuthLayout title={translate('Sign in in this browser')}>
        <Stack gap="md">
          <Text>{translate('After you sign in, Nuvo will bring you back here to approve the desktop app.')}</Text>
          <Button component={Link} to={signInPathFor(code, provider)} size="md">
            {signInLabel(provider)}
          </Button>
        </Stack>
      </AuthLayout>
    );
  }

  if (approved) {
    return (
      <AuthLayout title={translate('Desktop sign-in approved')}>
        <Text>{translate('You can close this tab and return to Nuvo Desktop.')}</Text>
      </AuthLayout>
    );
  }

  const approve = async () => {
    setBusy(true);
    setError(null);
    const fallback = translate('Could not approve desktop sign-in.');
    try {
      const response = await fetch(`${apiBase()}/auth/desktop-login/approve`, {
        method: 'POST',
        credentials: 'include',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ code }),
      });
      if (response.ok) {
        setApproved(true);
        return;
      }
      const body = await jsonObject(response);
      setError(typeof body.error === 'string' && body.error.trim() !== '' ? body.error : fallback);
    } catch {
      setError(fallback);
    } finally {
      setBusy(false);
    }
  };

  return (
    <AuthLayout
      title={translate('Sign in to Nuvo Desktop')}
      subtitle={translate('Approve this request using your current browser session.')}
    >
      <Stack gap="md">
        <Text fw={600} data-testid="approving-account">
          <ServiceText>{therapist.full_name || therapist.email}</ServiceText>
        </Text>
        {error && (
          <Alert color="red" variant="light" role="alert">
            {error}
          </Alert>
        )}
        <Button size="md" onClick={() => void approve()} disabled={busy}>
          {busy ? translate('Approving...') : translate('Approve desktop sign-in')}
        </Button>
      </Stack>
    </AuthLayout>
  );
}

export default DesktopBrowserLogin;
