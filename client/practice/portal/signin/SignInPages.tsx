import { Alert, Anchor, Button, Checkbox, PasswordInput, Stack, Text, TextInput } from '@mantine/core';
import { useState, type FormEvent, type ReactNode } from 'react';
import { Link, useSearchParams } from 'react-router';
import { AuthLayout } from '../../../core/auth/pages/AuthLayout';
import { translate } from '../../../core/i18n';
import { formatCode, isValidCode } from './inviteCode.logic';
import { useClientSignIn } from './session';

const MIN_PASSWORD = 8;

function TermsBox({ checked, onChange }: { checked: boolean; onChange: (value: boolean) => void }) {
  return (
    <Checkbox
      checked={checked}
      onChange={(e) => onChange(e.currentTarget.checked)}
      label={translate('I accept the portal terms, privacy notice, and consent information.')}
    />
  );
}

function BackToSignIn() {
  return (
    <Anchor component={Link} to="/client/login" fw={600}>
      {translate('Back to sign in')}
    </Anchor>
  );
}

function FormError({ error }: { error: string | null }): ReactNode {
  return error ? (
    <Alert color="red" variant="light" role="alert">
      {error}
    </Alert>
  ) : null;
}

/** "/client/accept-invite" and "/client/join": a link's token, or the code the clinician handed over. */
export function ClientAcceptInvite() {
  const [params] = useSearchParams();
  const token = params.get('token') ?? '';
  const [code, setCode] = useState(formatCode(params.get('code') ?? ''));
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [terms, setTerms] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const signIn = useClientSignIn();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (password.length < MIN_PASSWORD) return setError(translate('Password must be at least 8 characters.'));
    if (!terms) return setError(translate('Accept the portal terms to continue.'));
    setBusy(true);
    setError(null);
    const body: Record<string, unknown> = { display_name: name, password, accepted_terms: true };
    if (token) body.token = token;
    else body.code = code;
    if (email.trim()) body.email = email.trim();
    const outcome = await signIn('/client-auth/accept-invite', body, 'Unable to accept invite.');
    setBusy(false);
    if (!outcome.ok) setError(outcome.error);
  };

  return (
    <AuthLayout eyebrow={translate('Client portal')} title={translate('Accept your invitation')} footer={<BackToSignIn />}>
      <form onSubmit={(e) => void submit(e)} noValidate>
        <Stack gap="md">
          {!token && (
            <TextInput
              label={translate('Invite code')}
              placeholder="NUVO-XXXX-XXXX"
              value={code}
              maxLength={14}
              onChange={(e) => setCode(formatCode(e.currentTarget.value))}
            />
          )}
          <TextInput label={translate('Name you use')} value={name} maxLength={120} onChange={(e) => setName(e.currentTarget.value)} />
          <TextInput
            label={translate('Email')}
            description={translate('Leave empty to use the email your clinician has on file.')}
            type="email"
            autoComplete="email"
            value={email}
            onChange={(e) => setEmail(e.currentTarget.value)}
          />
          <PasswordInput
            label={translate('Password')}
            autoComplete="new-password"
            value={password}
            onChange={(e) => setPassword(e.currentTarget.value)}
          />
          <TermsBox checked={terms} onChange={setTerms} />
          <FormError error={error} />
          <Button type="submit" loading={busy} disabled={!token && !code}>
            {translate('Open my portal')}
          </Button>
        </Stack>
      </form>
    </AuthLayout>
  );
}

/** "/portal/redeem" and "/client/redeem": the invite code with the e-mail and password of the new account. */
export function ClientRedeem() {
  const [params] = useSearchParams();
  const [code, setCode] = useState(formatCode(params.get('code') ?? ''));
  const [first, setFirst] = useState('');
  const [last, setLast] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [terms, setTerms] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const signIn = useClientSignIn();

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!isValidCode(code)) return setError(translate('That code does not look right. It should look like NUVO-XXXX-XXXX.'));
    if (!email.trim()) return setError(translate('Enter your email address.'));
    if (password.length < MIN_PASSWORD) return setError(translate('Password must be at least 8 characters.'));
    if (!terms) return setError(translate('Accept the portal terms to continue.'));
    setBusy(true);
    setError(null);
    const outcome = await signIn(
      '/client-auth/redeem',
      { code, email: email.trim(), password, first_name: first.trim() || null, last_name: last.trim() || null, accepted_terms: true },
      'We could not redeem that code.',
    );
    setBusy(false);
    if (!outcome.ok) setError(outcome.error);
  };

  return (
    <AuthLayout
      eyebrow={translate('Client portal')}
      title={translate('Redeem your code')}
      subtitle={translate('Your clinician gave you a code that starts with NUVO.')}
      footer={<BackToSignIn />}
    >
      <form onSubmit={(e) => void submit(e)} noValidate>
        <Stack gap="md">
          <TextInput
            label={translate('Invite code')}
            placeholder="NUVO-XXXX-XXXX"
            value={code}
            maxLength={14}
            onChange={(e) => setCode(formatCode(e.currentTarget.value))}
          />
          <TextInput label={translate('First name')} value={first} maxLength={80} onChange={(e) => setFirst(e.currentTarget.value)} />
          <TextInput label={translate('Last name')} value={last} maxLength={80} onChange={(e) => setLast(e.currentTarget.value)} />
          <TextInput
            label={translate('Email')}
            type="email"
            autoComplete="email"
            required
            value={email}
            onChange={(e) => setEmail(e.currentTarget.value)}
          />
          <PasswordInput
            label={translate('Password')}
            description={translate('Use at least 8 characters.')}
            autoComplete="new-password"
            required
            value={password}
            onChange={(e) => setPassword(e.currentTarget.value)}
          />
          <TermsBox checked={terms} onChange={setTerms} />
          <FormError error={error} />
          <Button type="submit" loading={busy}>
            {translate('Open my portal')}
          </Button>
        </Stack>
      </form>
    </AuthLayout>
  );
}

/** "/portal/:token": links of this form no longer open anything. */
export function PortalTokenEntry() {
  return (
    <AuthLayout eyebrow={translate('Client portal')} title={translate('Client portal')} footer={<BackToSignIn />}>
      <Text>{translate('This portal link format has been retired. Ask your clinician for a new link.')}</Text>
    </AuthLayout>
  );
}
