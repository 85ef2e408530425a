import { Alert, Anchor, Group, Loader, Text } from '@mantine/core';
import { useEffect, useRef, useState } from 'react';
import { Link, Navigate, useLocation, useNavigate, useSearchParams } from 'react-router';
import { pageNavigation } from '../../api/navigation';
import { isNativeMobile } from '../../api/platform';
import { PHONE_APP_SCHEME } from '../../mobile/shell';
import { translate } from '../../i18n';
import { useAuth } from '../AuthProvider';
import { authPath, postPublic, readSignInAnswer, refusalText } from '../signIn';
import { AuthLayout } from './AuthLayout';

export const HANDOFF_WAIT_MS = 1800;
export const VERIFIED_REDIRECT_MS = 1200;

type State = { kind: 'working' } | { kind: 'failed'; message: string } | { kind: 'verified' };

const wait = (ms: number) => new Promise((resolve) => window.setTimeout(resolve, ms));

export function VerifyEmailPage() {
  const { therapist, isLoading, login } = useAuth();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const [params] = useSearchParams();
  const token = params.get('token') ?? '';
  const fromPhone = params.get('app') === 'ios';
  const [state, setState] = useState<State>(
    token
      ? { kind: 'working' }
      : { kind: 'failed', message: translate('No verification token in the link. Make sure you copied the entire URL from your email.') },
  );
  const started = useRef(false);
  const [alreadySignedIn, setAlreadySignedIn] = useState(false);

  useEffect(() => {
    if (isLoading || started.current || !token) return;
    started.current = true;
    if (therapist) {
      setAlreadySignedIn(true);
      return;
    }
    void (async () => {
      if (fromPhone && !isNativeMobile()) {
        // Give the phone app the first chance; if it is not installed the page carries on here.
        pageNavigation.assign(`${PHONE_APP_SCHEME}://verify-email?token=${encodeURIComponent(token)}`);
        await wait(HANDOFF_WAIT_MS);
      }
      try {
        const response = await postPublic('/auth/verify-email', { token });
        const answer = await readSignInAnswer(response);
        if (answer.kind !== 'signed-in') {
          setState({
            kind: 'failed',
            message: refusalText(answer.kind === 'refused' ? answer.body : {}, translate('Verification failed.')),
          });
          return;
        }
        login(answer.token, answer.therapist, answer.refreshToken);
        setState({ kind: 'verified' });
        await wait(VERIFIED_REDIRECT_MS);
        void navigate('/dashboard', { replace: true });
      } catch {
        setState({ kind: 'failed', message: translate('Network error. Please try again.') });
      }
    })();
  }, [isLoading, therapist, token, fromPhone, login, navigate]);

  if (alreadySignedIn) return <Navigate to="/dashboard" replace />;

  return (
    <AuthLayout
      title={translate('Verify your email')}
      footer={
        <Anchor component={Link} to={authPath(pathname, '/login')} fw={600}>
          {translate('Back to sign in')}
        </Anchor>
      }
    >
      {state.kind === 'working' && (
        <Group gap="sm" role="status">
          <Loader size="sm" />
          <Text size="sm">{translate('Verifying your email…')}</Text>
        </Group>
      )}
      {state.kind === 'verified' && (
        <Alert color="teal" variant="light" title={translate('Email verified')} role="status">
          {translate('Your account is ready. Opening your workspace…')}
        </Alert>
      )}
      {state.kind === 'failed' && (
        <Alert color="red" variant="light" role="alert">
          {state.message}
        </Alert>
      )}
    </AuthLayout>
  );
}
