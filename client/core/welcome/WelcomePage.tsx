import { Badge, Card, Center, Divider, Group, Image, Stack, Text, Title } from '@mantine/core';
import { translate } from '../i18n';

/** The first screen until sign-in and the role workspaces arrive. */
export function WelcomePage() {
  return (
    <Center mih="100vh" p="md" component="main">
      <Card withBorder shadow="xl" radius="lg" padding="xl" w="100%" maw={540}>
        <Stack align="center" gap="lg">
          <Image src="/favicon.svg" alt="" w={72} h={72} />
          <Stack align="center" gap={6}>
            <Title order={1} fz={40} lh={1.1}>
              Nuvo
            </Title>
            <Text c="dimmed" ta="center" size="md" style={{ textWrap: 'balance' }}>
              {translate('Nuvo Desktop — offline-capable behavioral-health EHR')}
            </Text>
          </Stack>
          <Divider w="100%" />
          <Stack align="center" gap="xs">
            <Group gap="xs">
              <Badge variant="light" size="lg" radius="sm">
                {translate('Coming soon')}
              </Badge>
            </Group>
            <Text ta="center" size="sm" c="dark.1" style={{ textWrap: 'balance' }}>
              {translate('Sign-in arrives in a coming version. Until then this window shows only the app shell; no records are stored or shown here.')}
            </Text>
          </Stack>
        </Stack>
      </Card>
    </Center>
  );
}
