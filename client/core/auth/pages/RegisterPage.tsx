import { Alert, Anchor, Button, Group, PasswordInput, Select, SimpleGrid, Stack, Text, TextInput, UnstyledButton } from '@mantine/core';
import { useState, type FormEvent } from 'react';
import { Link, useLocation, useSearchParams } from 'react-router';
import { jsonObject } from '../../api/errors';
import { translate } from '../../i18n';
import {
  CREDENTIAL_OPTIONS,
  type CredentialType,
  DEFAULT_CREDENTIAL,
  deviceTimeZone,
  DISCIPLINES,
  type DisciplineId,
  emptyRegistration,
  isCredentialType,
  lookupBoard,
  PRACTICE_STATES,
  registrationBody,
  registrationProblem,
  type RegistrationForm,
} from '../registration.logic';
import { authPath, postPublic, refusalText } from '../signIn';
import { AuthLayout } from './AuthLayout';
import classes from './RegisterPage.module.css';

type Phase = { step: 'choose' } | { step: 'form' } | { step: 'created'; email: string; warning: string | null };

export function RegisterPage() {
  const { pathname } = useLocation();
  const [params] = useSearchParams();
  const tier = params.get('tier');
  const preselected: CredentialType = isCredentialType(tier) ? tier : DEFAULT_CREDENTIAL;
  const [form, setForm] = useState<RegistrationForm>(() => emptyRegistration(preselected));
  const [phase, setPhase] = useState<Phase>(tier !== null ? { step: 'form' } : { step: 'choose' });
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [resend, setResend] = useState<{ sent: boolean; error: string | null }>({ sent: false, error: null });

  const set = <K extends keyof RegistrationForm>(key: K, value: RegistrationForm[K]) =>
    setForm((current) => ({ ...current, [key]: value }));

  const footer = (
    <>
      {translate('Already have an account?')}{' '}
      <Anchor component={Link} to={authPath(pathname, '/login')} fw={600}>
        {translate('Sign in')}
      </Anchor>
    </>
  );

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const problem = registrationProblem(form);
    if (problem) {
      setError(translate(problem));
      return;
    }
    setError(null);
    setBusy(true);
    try {
      const response = await postPublic('/auth/register', registrationBody(form, deviceTimeZone()));
      const body = await jsonObject(response);
      if (response.ok) {
        setPhase({ step: 'created', email: form.email.trim(), warning: null });
      } else if (body.code === 'EMAIL_DELIVERY_FAILED') {
        setPhase({
          step: 'created',
          email: form.email.trim(),
          warning: refusalText(body, translate('Your account was created, but the verification email could not be sent right now.')),
        });
      } else {
        setError(refusalText(body, translate('Registration failed')));
      }
    } catch {
      setError(translate('Registration failed'));
    } finally {
      setBusy(false);
    }
  };

  const resendVerification = async (email: string) => {
    const fallback = translate('Unable to resend verification email.');
    try {
      const response = await postPublic('/auth/resend-verification', { email });
      setResend(response.ok ? { sent: true, error: null } : { sent: false, error: refusalText(await jsonObject(response), fallback) });
    } catch {
      setResend({ sent: false, error: fallback });
    }
  };

  if (phase.step === 'created') {
    return (
      <AuthLayout title={translate('Check your email')} footer={footer}>
        {phase.warning && (
          <Alert color="yellow" variant="light" role="alert">
            {phase.warning}
          </Alert>
        )}
        <Text size="sm">
          {translate('We sent a verification link to ')}
          <Text span fw={600}>
            {phase.email}
          </Text>
          {translate('. Open it to finish creating your account.')}
        </Text>
        {resend.sent ? (
          <Text size="sm" c="teal.3" role="status">
            {translate('Verification email sent. Check your inbox.')}
          </Text>
        ) : (
          <Button variant="light" onClick={() => void resendVerification(phase.email)}>
            {translate('Resend verification email')}
          </Button>
        )}
        {resend.error && (
          <Alert color="red" variant="light" role="alert">
            {resend.error}
          </Alert>
        )}
      </AuthLayout>
    );
  }

  if (phase.step === 'choose') {
    return (
      <AuthLayout
        title={translate('Create your Nuvo account')}
        subtitle={translate('Where are you on the path to licensure?')}
        footer={footer}
      >
        <Stack gap="sm">
          {CREDENTIAL_OPTIONS.map((option) => (
            <UnstyledButton
              key={option.value}
              onClick={() => {
                set('credentialType', option.value);
                setPhase({ step: 'form' });
              }}
              className={classes.choice}
            >
              <Text fw={600}>{translate(option.label)}</Text>
              <Text size="sm" c="dimmed">
                {translate(option.subtitle)}
              </Text>
              <Text size="xs" c="var(--nuvo-accent-text)" mt={4}>
                {translate(option.note)}
              </Text>
            </UnstyledButton>
          ))}
        </Stack>
      </AuthLayout>
    );
  }

  const board = lookupBoard(form.practiceState || 'CA', form.discipline);
  const chosen = CREDENTIAL_OPTIONS.find((o) => o.value === form.credentialType);
  return (
    <AuthLayout
      title={translate('Create your Nuvo account')}
      subtitle={
        <>
          {translate(chosen?.label ?? '')} · {translate(chosen?.note ?? '')}{' '}
          <Anchor component="button" type="button" size="sm" onClick={() => setPhase({ step: 'choose' })}>
            {translate('Change')}
          </Anchor>
        </>
      }
      footer={footer}
    >
      <form onSubmit={(e) => void submit(e)} noValidate>
        <Stack gap="md">
          <SimpleGrid cols={{ base: 1, xs: 2 }} spacing="md">
            <TextInput
              label={translate('First name')}
              autoComplete="given-name"
              value={form.firstName}
              onChange={(e) => set('firstName', e.currentTarget.value)}
              required
            />
            <TextInput
              label={translate('Last name')}
              autoComplete="family-name"
              value={form.lastName}
              onChange={(e) => set('lastName', e.currentTarget.value)}
              required
            />
          </SimpleGrid>
          <TextInput
            label={translate('Email')}
            type="email"
            autoComplete="email"
            value={form.email}
            onChange={(e) => set('email', e.currentTarget.value)}
            required
          />
          <SimpleGrid cols={{ base: 1, xs: 2 }} spacing="md">
            <PasswordInput
              label={translate('Password')}
              autoComplete="new-password"
              value={form.password}
              onChange={(e) => set('password', e.currentTarget.value)}
              required
            />
            <PasswordInput
              label={translate('Confirm password')}
              autoComplete="new-password"
              value={form.confirmPassword}
              onChange={(e) => set('confirmPassword', e.currentTarget.value)}
              required
            />
          </SimpleGrid>
          <Select
            label={translate('Discipline')}
            data={DISCIPLINES.map((d) => ({ value: d.id, label: translate(d.label) }))}
            value={form.discipline}
            onChange={(value) => value && set('discipline', value as DisciplineId)}
            allowDeselect={false}
          />
          {form.credentialType === 'trainee' ? (
            <TextInput
              label={translate('School email')}
              description={translate('School email or enrollment proof')}
              type="email"
              value={form.schoolEmail}
              onChange={(e) => set('schoolEmail', e.currentTarget.value)}
            />
          ) : (
            <TextInput
              label={translate('License number')}
              value={form.credentialNumber}
              onChange={(e) => set('credentialNumber', e.currentTarget.value)}
              required
            />
          )}
          <SimpleGrid cols={{ base: 1, xs: 2 }} spacing="md">
            <Select
              label={translate('Practice state')}
              data={PRACTICE_STATES.map((s) => ({ value: s.code, label: `${translate(s.name)} (${s.code})` }))}
              value={form.practiceState}
              onChange={(value) => set('practiceState', value ?? '')}
              searchable
              required
            />
            <TextInput
              label={translate('Referral code')}
              value={form.referralCode}
              onChange={(e) => set('referralCode', e.currentTarget.value)}
            />
          </SimpleGrid>
          <TextInput
            label={translate('Regulatory board')}
            placeholder={board.name}
            description={board.url ? translate('We verify credentials with this board.') : undefined}
            value={form.regulatoryBoard}
            onChange={(e) => set('regulatoryBoard', e.currentTarget.value)}
          />
          {error && (
            <Alert color="red" variant="light" role="alert">
              {error}
            </Alert>
          )}
          <Group grow>
            <Button type="submit" size="md" loading={busy}>
              {translate('Create account')}
            </Button>
          </Group>
        </Stack>
      </form>
    </AuthLayout>
  );
}
