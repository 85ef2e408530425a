import { Alert, Anchor, Button, Group, Stack } from '@mantine/core';
import { useState, type FormEvent } from 'react';
import { Link, Navigate, useNavigate } from 'react-router';
import { jsonObject } from '../../core/api/errors';
import { useClientAuth } from '../../core/auth/ClientAuthProvider';
import { AuthLayout } from '../../core/auth/pages/AuthLayout';
import { DoorLinks } from '../../core/auth/pages/DoorLinks';
import { postPublic, refusalText, throttledText } from '../../core/auth/signIn';
import { asAccountRecord, type ClientRecord } from '../../core/auth/types';
import { DesktopAuthLayout } from '../../core/desktop/DesktopAuthLayout';
import { isDesktopApp } from '../../core/desktop/host';
import { t, translate } from '../../core/i18n';
import { CredentialFields } from '../../core/auth/pages/CredentialFields';

/** "/client/login": the portal's password sign-in, in the desktop design inside the desktop window. */
export function ClientLogin() {
  const { client, isLoading, login } = useClientAuth();
  const navigate = useNavigate();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const desktop = isDesktopApp();
  const Layout = desktop ? DesktopAuthLayout : AuthLayout;

  if (!isLoading && client) return <Navigate to="/client/home" replace />;

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    const fallback = translate('Unable to sign in.');
    try {
      const response = await postPublic('/client-auth/login', { email: email.trim(), password });
      const body = await jsonObject(response);
      const record = asAccountRecord<ClientRecord>(body.client);
      if (!response.ok || !record) {
        setError(refusalText(body, (!response.ok && throttledText(response)) || fallback));
        return;
      }
      login(typeof body.token === 'string' ? body.token : null, record, typeof body.refresh_token === 'string' ? body.refresh_token : null);
      void navigate('/client/home', { replace: true });
    } catch {
      setError(fallback);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Layout eyebrow={translate('Client portal')} title={t('auth.welcome_back')} footer={<DoorLinks desktop={desktop} />}>
      <form onSubmit={(e) => void submit(e)} noValidate>
        <Stack gap="md">
          <CredentialFields email={email} password={password} onEmail={setEmail} onPassword={setPassword} />
          <Group justify="space-between" mt={-8}>
            <Anchor component={Link} to="/portal/redeem" size="sm">
              {translate('Have an invite code?')}
            </Anchor>
            <Anchor component={Link} to="/client/reset-password" size="sm">
              {t('auth.forgot_password')}
            </Anchor>
          </Group>
          {error && (
            <Alert color="red" variant="light" role="alert">
              {error}
            </Alert>
          )}
          <Button type="submit" size="md" loading={busy} disabled={email.trim() === '' || password === ''}>
            {busy ? t('auth.signing_in') : t('auth.sign_in')}
          </Button>
        </Stack>
      </form>
    </Layout>
  );
}

export default ClientLogin;
