import { Badge, Button, Card, Center, Group, Image, Loader, Stack, Text, Title } from '@mantine/core';
import { useState } from 'react';
import { Navigate, useNavigate } from 'react-router';
import { translate } from '../../i18n';
import { useAuth } from '../AuthProvider';
import { mayUsePracticeConsole } from '../roles';

const CREDENTIAL_LABELS: Record<string, string> = {
  trainee: 'Trainee',
  associate: 'Associate',
  licensed: 'Licensed',
};

/** Where a signed-in clinician lands until the role workspaces arrive. */
export function SignedInLanding() {
  const { therapist, isLoading, logout } = useAuth();
  const navigate = useNavigate();
  const [signingOut, setSigningOut] = useState(false);

  if (isLoading) {
    return (
      <Center mih="100dvh" component="main">
        <Stack align="center" gap="sm" role="status">
          <Loader />
          <Text c="dimmed">{translate('Loading Nuvo…')}</Text>
        </Stack>
      </Center>
    );
  }
  if (!therapist) return <Navigate to="/login" replace />;

  const name = therapist.full_name || therapist.email;
  const credential = CREDENTIAL_LABELS[String(therapist.credential_type)] ?? null;
  const signOut = async () => {
    setSigningOut(true);
    await logout();
    void navigate('/login', { replace: true });
  };

  return (
    <Center mih="100dvh" px="md" py="xl" component="main">
      <Card withBorder shadow="xl" radius="lg" padding="xl" w="100%" maw={520} bg="dark.6">
        <Stack gap="lg">
          <Group gap="sm">
            <Image src="/favicon.svg" alt="" w={40} h={40} />
            <Stack gap={0}>
              <Text size="sm" c="dimmed">
                {translate('Signed in as')}
              </Text>
              <Title order={1} fz={24} lh={1.2}>
                {name}
              </Title>
            </Stack>
          </Group>
          <Group gap="xs">
            {credential && (
              <Badge variant="light" radius="sm">
                {translate(credential)}
              </Badge>
            )}
            {mayUsePracticeConsole(therapist) && (
              <Badge variant="light" color="teal" radius="sm">
                {translate('Practice console')}
              </Badge>
            )}
            <Badge variant="outline" color="gray" radius="sm">
              {therapist.email}
            </Badge>
          </Group>
          <Text size="sm" c="dark.1">
            {translate('Your workspace opens here. Charts, notes and the schedule arrive in coming versions; nothing about your clients is stored on this device.')}
          </Text>
          <Group justify="flex-end">
            <Button variant="default" loading={signingOut} onClick={() => void signOut()}>
              {translate('Sign out')}
            </Button>
          </Group>
        </Stack>
      </Card>
    </Center>
  );
}
