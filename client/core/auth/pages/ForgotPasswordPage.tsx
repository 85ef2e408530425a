import { Alert, Anchor, Button, Stack, Text, TextInput } from '@mantine/core';
import { useState, type FormEvent } from 'react';
import { Link, useLocation } from 'react-router';
import { jsonObject } from '../../api/errors';
import { translate } from '../../i18n';
import { authPath, postPublic, refusalText } from '../signIn';
import { AuthLayout } from './AuthLayout';

export function ForgotPasswordPage() {
  const { pathname } = useLocation();
  const [email, setEmail] = useState('');
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const fallback = translate('Unable to send reset link. Please try again.');
    setBusy(true);
    setError(null);
    try {
      const response = await postPublic('/auth/forgot-password', { email: email.trim() });
      if (response.ok) setSentTo(email.trim());
      else setError(refusalText(await jsonObject(response), fallback));
    } catch {
      setError(fallback);
    } finally {
      setBusy(false);
    }
  };

  const footer = (
    <Anchor component={Link} to={authPath(pathname, '/login')} fw={600}>
      {translate('Back to sign in')}
    </Anchor>
  );

  if (sentTo !== null) {
    return (
      <AuthLayout title={translate('Check your email')} footer={footer}>
        <Text size="sm" role="status">
          <Text span fw={600}>
            {sentTo}
          </Text>
          {translate(", you'll receive a password reset link shortly.")}
        </Text>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout
      title={translate('Reset your password')}
      subtitle={translate("Enter the email you sign in with and we'll send you a link to choose a new password.")}
      footer={footer}
    >
      <form onSubmit={(e) => void submit(e)} noValidate>
        <Stack gap="md">
          <TextInput
            label={translate('Email')}
            type="email"
            autoComplete="email"
            value={email}
            onChange={(e) => setEmail(e.currentTarget.value)}
            required
            size="md"
          />
          {error && (
            <Alert color="red" variant="light" role="alert">
              {error}
            </Alert>
          )}
          <Button type="submit" size="md" loading={busy} disabled={email.trim() === ''}>
            {translate('Send reset link')}
          </Button>
        </Stack>
      </form>
    </AuthLayout>
  );
}
