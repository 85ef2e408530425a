import { Anchor, Box, Button, Container, Group, Image, Paper, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { Link } from 'react-router';
import { phrase, translate } from '../i18n';

const POINTS: [string, string][] = [
  [
    phrase('Your caseload and charts'),
    phrase('Clients, couples and families, session notes in the format you use, treatment plans and letters, in one record.'),
  ],
  [
    phrase('An assistant that stays on your desk'),
    phrase('Drafting help runs through a model on your own computer when you choose offline mode. You review everything before it is saved.'),
  ],
  [
    phrase('For the whole path of a career'),
    phrase('Trainees log hours and supervision, associates work with their supervisor, and practices run a shared front desk.'),
  ],
];

// Only the doors that lead somewhere today; the rest of the public site arrives with its pages.
const FOOTER: [string, string][] = [
  [phrase('Clinician sign-in'), '/login'],
  [phrase('Practice staff sign-in'), '/staff/login'],
  [phrase('Client portal'), '/client/login'],
  [phrase('Create account'), '/register'],
];

/** "/" in a browser: what Nuvo is, and the ways in. */
export function Landing() {
  return (
    <Box mih="100dvh" style={{ display: 'flex', flexDirection: 'column' }}>
      <Box component="header" py="md" style={{ borderBottom: '1px solid var(--nuvo-line-strong)' }}>
        <Container size="lg">
          <Group justify="space-between">
            <Group gap="xs">
              <Image src="/favicon.svg" alt="" w={28} h={28} />
              <Text fw={700} fz="lg">
                Nuvo
              </Text>
            </Group>
            <Group gap="sm">
              <Button component={Link} to="/login" variant="default">
                {translate('Sign in')}
              </Button>
              <Button component={Link} to="/register">
                {translate('Create account')}
              </Button>
            </Group>
          </Group>
        </Container>
      </Box>

      <Container size="lg" component="main" py={64} style={{ flex: 1 }}>
        <Stack gap={48}>
          <Stack gap="md" maw={680}>
            <Text tt="uppercase" fz="xs" fw={700} c="var(--nuvo-accent-text)" style={{ letterSpacing: '0.06em' }}>
              {translate('For mental-health clinicians')}
            </Text>
            <Title order={1} fz={{ base: 32, sm: 42 }} lh={1.15}>
              {translate('The health record and practice assistant for therapists.')}
            </Title>
            <Text c="dimmed" fz="lg">
              {translate(
                'Keep charts, write notes and letters, and run your week in one place. Your records live on your practice service, reached over an encrypted connection.',
              )}
            </Text>
            <Group gap="sm" mt="sm">
              <Button component={Link} to="/register" size="md">
                {translate('Create account')}
              </Button>
              <Button component={Link} to="/login" size="md" variant="default">
                {translate('Sign in')}
              </Button>
            </Group>
            <Text size="sm" c="dimmed">
              {translate('Seeing a therapist who uses Nuvo?')}{' '}
              <Anchor component={Link} to="/client/login">
                {translate('Sign in to your client portal')}
              </Anchor>
            </Text>
          </Stack>

          <SimpleGrid cols={{ base: 1, sm: 3 }} spacing="lg">
            {POINTS.map(([title, body]) => (
              <Paper key={title} withBorder radius="lg" p="lg" bg="var(--nuvo-surface)">
                <Stack gap="xs">
                  <Text fw={600}>{translate(title)}</Text>
                  <Text size="sm" c="dimmed">
                    {translate(body)}
                  </Text>
                </Stack>
              </Paper>
            ))}
          </SimpleGrid>
        </Stack>
      </Container>

      <Box component="footer" py="lg" style={{ borderTop: '1px solid var(--nuvo-line-strong)' }}>
        <Container size="lg">
          <Group justify="space-between" wrap="wrap" gap="sm">
            <Text size="sm" c="dimmed">
              © Nuvo
            </Text>
            <Group component="nav" aria-label={translate('Site links')} gap="lg">
              {FOOTER.map(([label, path]) => (
                <Anchor key={path} component={Link} to={path} size="sm" c="dimmed">
                  {translate(label)}
                </Anchor>
              ))}
            </Group>
          </Group>
        </Container>
      </Box>
    </Box>
  );
}

export default Landing;
