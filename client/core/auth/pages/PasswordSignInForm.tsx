import { Alert, Button, Stack } from '@mantine/core';
import { useState, type FormEvent, type ReactNode } from 'react';
import { jsonObject } from '../../api/errors';
import { t, translate } from '../../i18n';
import { postPublic, refusalText, throttledText } from '../signIn';
import { CredentialFields } from './CredentialFields';

export interface SignedIn<R> {
  token: string | null;
  record: R;
  refreshToken: string | null;
}

/**
 * The email-and-password form of a realm's own door (administrator, portal client): one request
 * to the realm's sign-in call, the service's sentence on a refusal (or the wait after too many
 * attempts), and what was typed kept for another try.
 */
export function PasswordSignInForm<R>({
  path,
  read,
  onSignedIn,
  children,
}: {
  /** The realm's sign-in call. */
  path: string;
  /** The account record in the answer, or null when the answer holds none. */
  read(body: Record<string, unknown>): R | null;
  onSignedIn(session: SignedIn<R>): void;
  /** Links shown under the fields (invite code, forgotten password). */
  children?: ReactNode;
}) {
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setBusy(true);
    setError(null);
    const fallback = translate('Unable to sign in.');
    try {
      const response = await postPublic(path, { email: email.trim(), password });
      const body = await jsonObject(response);
      const record = response.ok ? read(body) : null;
      if (!record) {
        setError(refusalText(body, (!response.ok && throttledText(response)) || fallback));
        return;
      }
      onSignedIn({
        token: typeof body.token === 'string' ? body.token : null,
        record,
        refreshToken: typeof body.refresh_token === 'string' ? body.refresh_token : null,
      });
    } catch {
      setError(fallback);
    } finally {
      setBusy(false);
    }
  };

  return (
    <form onSubmit={(e) => void submit(e)} noValidate>
      <Stack gap="md">
        <CredentialFields email={email} password={password} onEmail={setEmail} onPassword={setPassword} />
        {children}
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
  );
}
