import { Alert, Anchor, Button, Divider, Group, Stack, Text, TextInput } from '@mantine/core';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { Link, Navigate, useLocation, useNavigate, useSearchParams } from 'react-router';
import { jsonObject } from '../../api/errors';
import { DesktopAuthLayout } from '../../desktop/DesktopAuthLayout';
import { DesktopBrowserSignIn } from '../../desktop/DesktopBrowserSignIn';
import { isDesktopApp, isDesktopHost } from '../../desktop/host';
import { translate } from '../../i18n';
import { useAuth } from '../AuthProvider';
import { IDLE_REASON } from '../idle.logic';
import { appleIdToken, fetchOAuthConfig, NO_PROVIDERS, type OAuthConfig, providerSignInPath, renderGoogleButton } from '../oauth';
import { landingPath } from '../roles';
import { fetchTherapistWithToken } from '../session';
import { authPath, postPublic, readSignInAnswer, refusalText, throttledText, type SignInAnswer } from '../signIn';
import { AuthLayout } from './AuthLayout';
import { DoorLinks } from './DoorLinks';
import { CredentialFields } from './CredentialFields';

type Unverified = { email: string; message: string };

/** "/login" and "/staff/login" (and their "/m" layouts): password, two-step, identity providers. */
export function LoginPage() {
  const { therapist, isLoading, login } = useAuth();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [params] = useSearchParams();
  const staff = pathname.endsWith('/staff/login');
  // Inside the desktop window: the two-column design, and identity providers go through the
  // system browser instead of their widgets.
  const desktop = isDesktopApp();
  const Layout = desktop ? DesktopAuthLayout : AuthLayout;

  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [unverified, setUnverified] = useState<Unverified | null>(null);
  const [resendState, setResendState] = useState<{ sent: boolean; error: string | null }>({ sent: false, error: null });
  const [mfaToken, setMfaToken] = useState<string | null>(null);
  const [code, setCode] = useState('');
  const [providers, setProviders] = useState<OAuthConfig>(NO_PROVIDERS);
  const signedInHere = useRef(false);

  useEffect(() => {
    let current = true;
    void fetchOAuthConfig().then((config) => current && setProviders(config));
    return () => {
      current = false;
    };
  }, []);

  const goOn = (record: Parameters<typeof landingPath>[0]) => {
    const desktopCode = params.get('desktop_login_code');
    if (!isDesktopHost() && desktopCode) {
      void navigate(`/desktop-login?code=${encodeURIComponent(desktopCode)}`, { replace: true });
    } else {
      void navigate(landingPath(record), { replace: true });
    }
  };

  const handleAnswer = async (answer: SignInAnswer, fallback: string) => {
    if (answer.kind === 'two-step') {
      setMfaToken(answer.mfaToken);
      setCode('');
      return;
    }
    if (answer.kind === 'refused') {
      if (answer.body.code === 'EMAIL_UNVERIFIED') {
        setUnverified({ email, message: refusalText(answer.body, translate('Please verify your email before signing in.')) });
        return;
      }
      // What was typed stays in the fields, so a second try needs no retyping.
      setError(refusalText(answer.body, answer.fallback ?? fallback));
      return;
    }
    signedInHere.current = true;
    login(answer.token, answer.therapist, answer.refreshToken);
    goOn(answer.therapist);
  };

  const submitPassword = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    setUnverified(null);
    try {
      const response = await postPublic('/auth/login', { email: email.trim(), password });
      await handleAnswer(await readSignInAnswer(response), translate('Login failed'));
    } catch {
      setError(translate('Login failed'));
    } finally {
      setBusy(false);
    }
  };

  const submitCode = async (event: FormEvent) => {
    event.preventDefault();
    if (!mfaToken) return;
    setBusy(true);
    setError(null);
    const fallback = translate('That code did not match. Try again.');
    try {
      const response = await postPublic('/auth/mfa/login-verify', {
        mfa_token: mfaToken,
        token_or_backup_code: code.trim(),
      });
      const body = await jsonObject(response);
      if (!response.ok) {
        setError(refusalText(body, throttledText(response) ?? fallback));
        return;
      }
      const token = typeof body.token === 'string' ? body.token : null;
      const refreshToken = typeof body.refresh_token === 'string' ? body.refresh_token : null;
      // The answer's token is the session; the record comes from asking with it.
      const record = await fetchTherapistWithToken(token);
      if (!record) {
        setError(fallback);
        return;
      }
      signedInHere.current = true;
      login(token, record, refreshToken);
      goOn(record);
    } catch {
      setError(fallback);
    } finally {
      setBusy(false);
    }
  };

  const resend = async () => {
    if (!unverified) return;
    const fallback = translate('Unable to resend verification email.');
    try {
      const response = await postPublic('/auth/resend-verification', { email: unverified.email.trim() });
      if (response.ok) setResendState({ sent: true, error: null });
      else setResendState({ sent: false, error: refusalText(await jsonObject(response), fallback) });
    } catch {
      setResendState({ sent: false, error: fallback });
    }
  };

  const providerSignIn = async (provider: 'google' | 'apple', idToken: string | null) => {
    const name = provider === 'google' ? 'Google' : 'Apple';
    const fallback = translate('Could not sign in with ') + name + '.';
    if (!idToken) {
      setError(provider === 'apple' ? translate('Apple did not return a sign-in token.') : fallback);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const response = await postPublic(providerSignInPath(provider), { id_token: idToken });
      await handleAnswer(await readSignInAnswer(response), fallback);
    } catch {
      setError(fallback);
    } finally {
      setBusy(false);
    }
  };

  // Someone already signed in goes straight on (but not the person who just signed in here,
  // whose own navigation is already under way).
  if (!isLoading && therapist && !signedInHere.current) {
    return <Navigate to={landingPath(therapist)} replace />;
  }

  const idle = params.get('reason') === IDLE_REASON;
  const eyebrow = staff ? translate('Practice staff') : translate('Clinician workspace');

  if (mfaToken) {
    return (
      <Layout
        eyebrow={eyebrow}
        title={translate('Two-step verification')}
        subtitle={translate('Enter the 6-digit code from your authenticator app.')}
      >
        <form onSubmit={(e) => void submitCode(e)} noValidate>
          <Stack gap="md">
            <TextInput
              label={translate('Code')}
              description={translate('Or a backup code, like ABCD-1234.')}
              value={code}
              onChange={(e) => setCode(e.currentTarget.value)}
              autoComplete="one-time-code"
              inputMode="text"
              autoFocus
              required
              maxLength={16}
              size="md"
            />
            {error && (
              <Alert color="red" variant="light" role="alert">
                {error}
              </Alert>
            )}
            <Button type="submit" size="md" loading={busy} disabled={code.trim() === ''}>
              {translate('Verify')}
            </Button>
            <Button
              variant="subtle"
              color="gray"
              onClick={() => {
                setMfaToken(null);
                setCode('');
                setError(null);
              }}
            >
              {translate('Use a different account')}
            </Button>
          </Stack>
        </form>
      </Layout>
    );
  }

  const showProviders = !desktop && (providers.google.enabled || providers.apple.enabled);
  return (
    <Layout
      eyebrow={eyebrow}
      title={translate('Sign in to Nuvo')}
      subtitle={
        staff ? translate('Front desk and practice administration.') : translate('Notes, schedule, billing and supervision in one place.')
      }
      footer={
        <Stack gap="sm">
          <span>
            {translate('New to Nuvo?')}{' '}
            <Anchor component={Link} to={authPath(pathname, '/register')} fw={600}>
              {translate('Create an account')}
            </Anchor>
          </span>
          <DoorLinks desktop={desktop} />
        </Stack>
      }
    >
      {idle && (
        <Alert color="yellow" variant="light" role="status">
          {translate('You were signed out for inactivity. Please sign in again to continue.')}
        </Alert>
      )}
      {unverified && (
        <Alert color="yellow" variant="light" title={translate('Email not verified')} role="alert">
          <Stack gap="xs">
            <Text size="sm">{unverified.message}</Text>
            {resendState.sent ? (
              <Text size="sm" c="teal.3">
                {translate('Verification email sent. Check your inbox.')}
              </Text>
            ) : (
              <Group>
                <Button size="xs" variant="light" color="yellow" onClick={() => void resend()}>
                  {translate('Resend verification email')}
                </Button>
              </Group>
            )}
            {resendState.error && (
              <Text size="sm" c="red.4">
                {resendState.error}
              </Text>
            )}
          </Stack>
        </Alert>
      )}
      {desktop && (
        <DesktopBrowserSignIn
          providers={providers}
          onSignedIn={({ token, therapist: record, refreshToken }) => {
            signedInHere.current = true;
            // Without a refresh token the window would be signed out when the access token ends.
            login(token, record, refreshToken ?? null);
            void navigate(landingPath(record), { replace: true });
          }}
        />
      )}
      {showProviders && (
        <ProviderButtons config={providers} onIdToken={(provider, token) => void providerSignIn(provider, token)} onError={setError} />
      )}
      <form onSubmit={(e) => void submitPassword(e)} noValidate>
        <Stack gap="md">
          <CredentialFields email={email} password={password} onEmail={setEmail} onPassword={setPassword} />
          <Group justify="flex-end" mt={-8}>
            <Anchor component={Link} to={authPath(pathname, '/forgot-password')} size="sm">
              {translate('Forgot password?')}
            </Anchor>
          </Group>
          {error && (
            <Alert color="red" variant="light" role="alert">
              {error}
            </Alert>
          )}
          <Button type="submit" size="md" loading={busy} disabled={email.trim() === '' || password === ''}>
            {translate('Sign in')}
          </Button>
        </Stack>
      </form>
    </Layout>
  );
}

function ProviderButtons({
  config,
  onIdToken,
  onError,
}: {
  config: OAuthConfig;
  onIdToken: (provider: 'google' | 'apple', token: string | null) => void;
  onError: (message: string) => void;
}) {
  const googleSlot = useRef<HTMLDivElement>(null);
  const googleId = config.google.enabled ? config.google.clientId : null;

  useEffect(() => {
    if (!googleId || !googleSlot.current) return;
    renderGoogleButton(googleSlot.current, googleId, (token) => onIdToken('google', token)).catch(() =>
      onError(translate('Google sign-in is not available right now.')),
    );
    // The provider's widget is set up once per client id.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [googleId]);

  const apple = async () => {
    if (!config.apple.clientId) return;
    try {
      onIdToken('apple', await appleIdToken(config.apple.clientId, config.apple.redirectUri));
    } catch (error) {
      const message = error instanceof Error ? error.message : '';
      onError(
        message === 'Apple did not return a sign-in token.'
          ? translate('Apple did not return a sign-in token.')
          : translate('Apple sign-in is not available right now.'),
      );
    }
  };

  return (
    <Stack gap="sm">
      {googleId && <div ref={googleSlot} />}
      {config.apple.enabled && (
        <Button variant="white" color="dark" size="md" onClick={() => void apple()}>
          {translate('Sign in with Apple')}
        </Button>
      )}
      <Divider label={translate('or use your email')} labelPosition="center" />
    </Stack>
  );
}
