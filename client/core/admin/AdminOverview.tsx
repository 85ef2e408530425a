import { Badge, Group, Paper, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { useAdminAuth } from '../auth/AdminAuthProvider';
import { translate } from '../i18n';
import { ADMIN_SECTIONS } from './sections';

/** "/admin": who is signed in and what the console holds today. */
export function AdminOverview() {
  const { admin } = useAdminAuth();
  const sections = ADMIN_SECTIONS.filter(([, path]) => path !== '/admin');
  return (
    <Stack gap="lg" maw={1100}>
      <div>
        <Title order={1} size="h2">
          {translate('Overview')}
        </Title>
        <Text c="dimmed" size="sm">
          {translate('Signed in as {email}.', { email: admin?.email ?? '' })}
        </Text>
      </div>
      <Paper withBorder radius="md" p="md" bg="var(--nuvo-surface)">
        <Text size="sm">
          {translate(
            'Sign-in and sign-out of the administrator realm work today. The console sections below arrive in coming versions; each one says so when opened.',
          )}
        </Text>
      </Paper>
      <SimpleGrid cols={{ base: 1, sm: 2, lg: 3 }} spacing="sm">
        {sections.map(([label, path]) => (
          <Paper key={path} withBorder radius="md" p="md">
            <Group justify="space-between">
              <Text fw={600}>{translate(label)}</Text>
              <Badge variant="light" color="gray">
                {translate('Coming')}
              </Badge>
            </Group>
          </Paper>
        ))}
      </SimpleGrid>
    </Stack>
  );
}

export default AdminOverview;
