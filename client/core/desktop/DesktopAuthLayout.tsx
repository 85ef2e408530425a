import { Badge, Box, Group, Image, Paper, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { AuthCard, type AuthLayoutProps } from '../auth/pages/AuthLayout';
import { translate } from '../i18n';

const chips = (): ReadonlyArray<[string, string]> => [
  [translate('Local fallback'), translate('Offline AI for simple chat')],
  [translate('PHI-aware'), translate('Built for chart work')],
  [translate('Solo-first'), translate('Practice tools included')],
];

/** The desktop window's sign-in design: what the app is on one side, the door on the other. */
export function DesktopAuthLayout({ eyebrow, title, subtitle, children, footer }: AuthLayoutProps) {
  return (
    <Box component="main" mih="100dvh" px="xl" py="xl" data-testid="desktop-sign-in">
      <SimpleGrid cols={{ base: 1, md: 2 }} spacing={48} maw={1080} mx="auto" style={{ alignItems: 'center' }} mih="calc(100dvh - 64px)">
        <Stack gap="lg" component="aside">
          <Group gap="xs">
            <Image src="/favicon.svg" alt="" w={36} h={36} />
            <Text fw={700} fz="xl">
              Nuvo
            </Text>
          </Group>
          <Text tt="uppercase" fz="xs" fw={700} c="var(--nuvo-accent-text)" style={{ letterSpacing: '0.08em' }}>
            {translate('AI-native EHR')}
          </Text>
          <Title order={2} fz={34} lh={1.15}>
            {translate('Open your clinical workspace without opening the whole website.')}
          </Title>
          <Text c="dimmed">
            {translate('Notes, billing, scheduling, supervision, client portal, and practice admin live behind this door.')}
          </Text>
          <Group gap="sm">
            {chips().map(([label, detail]) => (
              <Paper key={label} withBorder radius="md" px="md" py="xs" bg="var(--nuvo-surface)">
                <Badge variant="light" size="sm">
                  {label}
                </Badge>
                <Text size="xs" c="dimmed" mt={4}>
                  {detail}
                </Text>
              </Paper>
            ))}
          </Group>
        </Stack>
        <Stack gap="lg">
          <AuthCard eyebrow={eyebrow} title={title} subtitle={subtitle} footer={footer}>
            {children}
          </AuthCard>
        </Stack>
      </SimpleGrid>
    </Box>
  );
}
