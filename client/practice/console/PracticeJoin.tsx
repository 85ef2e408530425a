import { Alert, Anchor, Button, Card, Center, Loader, PasswordInput, Stack, Text, TextInput, Title } from '@mantine/core';
import { useMutation, useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Link, useNavigate, useParams } from 'react-router';
import { failureText } from '../../core/api';
import { useAuth } from '../../core/auth/AuthProvider';
import { phrase, translate } from '../../core/i18n';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchInvitation, joinPractice, moreKeys } from './api';
import { ROLE_LABELS } from './console.logic';

/** Taking a seat with an invitation: with the signed-in account, or a new one for the invited e-mail. */
export default function PracticeJoin() {
  const { token = '' } = useParams();
  const { therapist, isLoading } = useAuth();
  const navigate = useNavigate();
  const invitation = useQuery({ queryKey: moreKeys.invitation(token), queryFn: () => fetchInvitation(token), retry: false });
  const [fields, setFields] = useState({ first_name: '', last_name: '', password: '' });
  const [error, setError] = useState<string | null>(null);
  const [ready, setReady] = useState(false);
  const join = useMutation({
    mutationFn: () => joinPractice(token, therapist ? undefined : fields),
    onSuccess: (answer) => {
      setError(null);
      if (answer?.signed_in) {
        // A full page load, so the account's new practice role is read afresh.
        const admin = answer.joined?.role === 'admin';
        window.location.assign(admin ? '/practice-admin' : '/');
      } else setReady(true);
    },
    onError: (failure) => setError(failureText(failure, phrase('Could not accept this invitation.'))),
  });

  let body;
  if (invitation.isPending || isLoading) body = <Loader mx="auto" />;
  else if (invitation.isError || !invitation.data) body = <Text role="alert">{translate('This invitation is no longer available.')}</Text>;
  else {
    const data = invitation.data;
    const email = String(data.email ?? '');
    const mismatch = therapist && String(therapist.email ?? '').toLowerCase() !== email.toLowerCase();
    body = (
      <Stack gap="sm">
        <Text>
          {translate('You are invited to join')} <ServiceText>{data.practice_name}</ServiceText> (
          {translate(ROLE_LABELS[String(data.role)] ?? String(data.role))}).
        </Text>
        {typeof data.seats_left === 'number' && data.seats_left === 0 && (
          <Alert color="orange">
            {translate('Every seat in this practice is taken. Ask the owner to add a seat, then open this link again.')}
          </Alert>
        )}
        {ready ? (
          <Alert color="teal" title={translate('Your account is ready.')}>
            {translate('Sign in with')} <ServiceText>{email}</ServiceText>.{' '}
            <Anchor component={Link} to="/login">
              {translate('Sign in')}
            </Anchor>
          </Alert>
        ) : mismatch ? (
          <Alert color="orange" role="alert">
            {translate('This invitation is for')} <ServiceText>{email}</ServiceText>.{' '}
            {translate('Sign out, then set it up with that email.')}
          </Alert>
        ) : therapist ? (
          <Button onClick={() => join.mutate()} loading={join.isPending}>
            {translate('Join practice')}
          </Button>
        ) : data.account_exists ? (
          <Stack gap="xs">
            <Text>{translate('An account with this email already exists. Sign in first, then open this link again.')}</Text>
            <Button onClick={() => void navigate('/login')}>{translate('Sign in')}</Button>
          </Stack>
        ) : (
          <form
            onSubmit={(event) => {
              event.preventDefault();
              join.mutate();
            }}
          >
            <Stack gap="sm">
              <TextInput label={translate('Email')} value={email} readOnly />
              <TextInput
                label={translate('First name')}
                required
                value={fields.first_name}
                onChange={(e) => setFields({ ...fields, first_name: e.currentTarget.value })}
              />
              <TextInput
                label={translate('Last name')}
                required
                value={fields.last_name}
                onChange={(e) => setFields({ ...fields, last_name: e.currentTarget.value })}
              />
              <PasswordInput
                label={translate('Password')}
                required
                value={fields.password}
                onChange={(e) => setFields({ ...fields, password: e.currentTarget.value })}
              />
              <Button type="submit" loading={join.isPending}>
                {translate('Join practice')}
              </Button>
            </Stack>
          </form>
        )}
        {error && (
          <Alert color="red" role="alert">
            {error}
          </Alert>
        )}
      </Stack>
    );
  }

  return (
    <Center mih="100dvh" p="md" component="main">
      <Card withBorder radius="lg" padding="xl" maw={480} w="100%">
        <Stack gap="md">
          <Title order={1} fz={24}>
            {translate('Join a practice')}
          </Title>
          {body}
        </Stack>
      </Card>
    </Center>
  );
}
