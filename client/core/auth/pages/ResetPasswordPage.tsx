import { Alert, Anchor, Button, PasswordInput, Stack } from '@mantine/core';
import { useEffect, useState, type FormEvent } from 'react';
import { Link, useLocation, useNavigate, useSearchParams } from 'react-router';
import { jsonObject } from '../../api/errors';
import { translate } from '../../i18n';
import { authPath, postPublic, refusalText } from '../signIn';
import { AuthLayout } from './AuthLayout';

export const RESET_REDIRECT_MS = 2500;
const MIN_PASSWORD = 8;

export function ResetPasswordPage() {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const token = params.get('token') ?? '';
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const loginPath = authPath(pathname, '/login');

  useEffect(() => {
    if (!done) return undefined;
    const timer = window.setTimeout(() => void navigate(loginPath, { replace: true }), RESET_REDIRECT_MS);
    return () => window.clearTimeout(timer);
  }, [done, navigate, loginPath]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (password !== confirm) {
      setError(translate('Passwords do not match.'));
      return;
    }
    if (password.length < MIN_PASSWORD) {
      setError(translate('Password must be at least 8 characters.'));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const response = await postPublic('/auth/reset-password', { token, password });
      if (response.ok) setDone(true);
      else setError(refusalText(await jsonObject(response), translate('Reset failed')));
    } catch {
      setError(translate('Reset failed'));
    } finally {
      setBusy(false);
    }
  };

  const footer = (
    <Anchor component={Link} to={loginPath} fw={600}>
      {translate('Back to sign in')}
    </Anchor>
  );

  if (done) {
    return (
      <AuthLayout title={translate('Password updated')} footer={footer}>
        <Alert color="teal" variant="light" role="status">
          {translate('Your password has been reset. Taking you to sign in…')}
        </Alert>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout title={translate('Choose a new password')} subtitle={translate('Use at least 8 characters.')} footer={footer}>
      {!token && (
        <Alert color="yellow" variant="light" role="alert">
          {translate('This link has no reset token. Request a new link from the sign-in page.')}
        </Alert>
      )}
      <form onSubmit={(e) => void submit(e)} noValidate>
        <Stack gap="md">
          <PasswordInput
            label={translate('New password')}
            autoComplete="new-password"
            value={password}
            onChange={(e) => setPassword(e.currentTarget.value)}
            required
            size="md"
          />
          <PasswordInput
            label={translate('Confirm new password')}
            autoComplete="new-password"
            value={confirm}
            onChange={(e) => setConfirm(e.currentTarget.value)}
            required
            size="md"
          />
          {error && (
            <Alert color="red" variant="light" role="alert">
              {error}
            </Alert>
          )}
          <Button type="submit" size="md" loading={busy} disabled={!token || password === ''}>
            {translate('Set new password')}
          </Button>
        </Stack>
      </form>
    </AuthLayout>
  );
}
