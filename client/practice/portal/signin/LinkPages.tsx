import { Alert, Anchor, Button, Loader, PasswordInput, Stack, Text, TextInput } from '@mantine/core';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { jsonObject } from '../../../core/api';
import { postPublic, refusalText, throttledText } from '../../../core/auth/signIn';
import { AuthLayout } from '../../../core/auth/pages/AuthLayout';
import { translate } from '../../../core/i18n';
import { useClientSignIn } from './session';

export const RESET_RETURN_MS = 1200;

/** Asks the service to mail a new link; the answer never says whether the address has an account. */
function SendNewLink({ path, button }: { path: string; button: string }) {
  const [email, setEmail] = useState('');
  const [note, setNote] = useState<{ ok: boolean; text: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!email.trim()) return setNote({ ok: false, text: translate('Enter your email address.') });
    setBusy(true);
    try {
      const response = await postPublic(path, { email: email.trim() });
      const body = await jsonObject(response);
      const sent = translate('If a client portal account exists for that email, we sent a secure recovery link.');
      if (response.ok) setNote({ ok: true, text: sent });
      else if (response.status === 503)
        setNote({
          ok: true,
          text: `${sent} ${translate("Our email system is having trouble right now — if the link doesn't arrive in a few minutes, please try again later.")}`,
        });
      else
        setNote({
          ok: false,
          text: throttledText(response) ?? refusalText(body, translate('Could not send the link. Try again in a moment.')),
        });
    } catch {
      setNote({ ok: false, text: translate('Could not send the link. Try again in a moment.') });
    } finally {
      setBusy(false);
    }
  };
  return (
    <form onSubmit={(e) => void submit(e)} noValidate>
      <Stack gap="sm">
        <TextInput
          label={translate('Email')}
          type="email"
          autoComplete="email"
          value={email}
          onChange={(e) => setEmail(e.currentTarget.value)}
        />
        {note && (
          <Alert color={note.ok ? 'teal' : 'red'} variant="light" role={note.ok ? 'status' : 'alert'}>
            {note.text}
          </Alert>
        )}
        <Button type="submit" loading={busy}>
          {button}
        </Button>
      </Stack>
    </form>
  );
}

const footer = (
  <Anchor component={Link} to="/client/login" fw={600}>
    {translate('Back to sign in')}
  </Anchor>
);

/** "/client/magic?token=": spends the link once per page load and opens the portal. */
export function ClientMagicLink() {
  const [params] = useSearchParams();
  const token = params.get('token') ?? '';
  const signIn = useClientSignIn();
  const [failure, setFailure] = useState<'invalid' | 'offline' | null>(token ? null : 'invalid');
  const tried = useRef(false);

  useEffect(() => {
    if (!token || tried.current) return;
    tried.current = true;
    void signIn('/client-auth/magic-link/verify', { token }, 'Could not sign you in with this link right now.').then((outcome) => {
      if (!outcome.ok) setFailure(outcome.status === 0 ? 'offline' : 'invalid');
    });
  }, [token, signIn]);

  if (failure === null) {
    return (
      <AuthLayout eyebrow={translate('Client portal')} title={translate('Signing you in…')}>
        <Loader aria-label={translate('Signing you in…')} />
      </AuthLayout>
    );
  }
  return (
    <AuthLayout
      eyebrow={translate('Client portal')}
      title={
        failure === 'offline'
          ? translate('Could not sign you in with this link right now.')
          : translate('This sign-in link is invalid or expired.')
      }
      footer={footer}
    >
      <Stack gap="md">
        {failure === 'invalid' && (
          <Text size="sm">
            {translate(
              'Links expire after 30 minutes and work only once. Ask your clinician for a new one, or sign in with your email and password.',
            )}
          </Text>
        )}
        <SendNewLink path="/client-auth/magic-link/request" button={translate('Send me a new link')} />
      </Stack>
    </AuthLayout>
  );
}

/** "/client/reset-password": asks for the e-mail, or with a token sets the new password. */
export function ClientResetPassword() {
  const [params] = useSearchParams();
  const token = params.get('token') ?? '';
  const navigate = useNavigate();
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [error, setError] = useState<{ text: string; expired: boolean } | null>(null);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);

  useEffect(() => {
    if (!done) return undefined;
    const timer = window.setTimeout(() => void navigate('/client/login', { replace: true }), RESET_RETURN_MS);
    return () => window.clearTimeout(timer);
  }, [done, navigate]);

  if (!token) {
    return (
      <AuthLayout eyebrow={translate('Client portal')} title={translate('Reset your password')} footer={footer}>
        <SendNewLink path="/client-auth/forgot-password" button={translate('Send Recovery Link')} />
      </AuthLayout>
    );
  }

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (password.length < 8) return setError({ text: translate('Password must be at least 8 characters.'), expired: false });
    if (password !== confirm) return setError({ text: translate('Passwords do not match.'), expired: false });
    setBusy(true);
    setError(null);
    try {
      const response = await postPublic('/client-auth/reset-password', { token, password });
      if (response.ok) setDone(true);
      else setError({ text: refusalText(await jsonObject(response), translate('Reset failed')), expired: response.status === 410 });
    } catch {
      setError({ text: translate('Reset failed'), expired: false });
    } finally {
      setBusy(false);
    }
  };

  if (done) {
    return (
      <AuthLayout eyebrow={translate('Client portal')} title={translate('Password updated')} footer={footer}>
        <Alert color="teal" variant="light" role="status">
          {translate('Your password has been reset. Taking you to sign in…')}
        </Alert>
      </AuthLayout>
    );
  }
  return (
    <AuthLayout
      eyebrow={translate('Client portal')}
      title={translate('Choose a new password')}
      subtitle={translate('Use at least 8 characters.')}
      footer={footer}
    >
      {error?.expired ? (
        <Stack gap="md">
          <Alert color="red" variant="light" role="alert">
            {error.text}
          </Alert>
          <SendNewLink path="/client-auth/forgot-password" button={translate('Send Recovery Link')} />
        </Stack>
      ) : (
        <form onSubmit={(e) => void submit(e)} noValidate>
          <Stack gap="md">
            <PasswordInput
              label={translate('New password')}
              autoComplete="new-password"
              value={password}
              onChange={(e) => setPassword(e.currentTarget.value)}
            />
            <PasswordInput
              label={translate('Confirm password')}
              autoComplete="new-password"
              value={confirm}
              onChange={(e) => setConfirm(e.currentTarget.value)}
            />
            {error && (
              <Alert color="red" variant="light" role="alert">
                {error.text}
              </Alert>
            )}
            <Button type="submit" loading={busy}>
              {translate('Save new password')}
            </Button>
          </Stack>
        </form>
      )}
    </AuthLayout>
  );
}
