import { Box, Center, Group, Image, Paper, Stack, Text, Title, type MantineSpacing } from '@mantine/core';
import type { ReactNode } from 'react';
import { translate } from '../../i18n';

export interface AuthLayoutProps {
  /** Small line above the title, e.g. which workspace this door opens. */
  eyebrow?: string;
  title: string;
  subtitle?: ReactNode;
  children: ReactNode;
  footer?: ReactNode;
}

/** The card every sign-in design shows: eyebrow, title, subtitle, the form, then a footer line. */
export function AuthCard({
  eyebrow,
  title,
  subtitle,
  children,
  footer,
  padding = 'xl',
}: AuthLayoutProps & { padding?: MantineSpacing | { base: MantineSpacing; sm: MantineSpacing } }) {
  return (
    <>
      <Paper withBorder shadow="xl" radius="lg" p={padding} bg="var(--nuvo-surface)">
        <Stack gap="lg">
          <Box>
            {eyebrow && (
              <Text tt="uppercase" fz="xs" fw={700} c="var(--nuvo-accent-text)" mb={4} style={{ letterSpacing: '0.06em' }}>
                {eyebrow}
              </Text>
            )}
            <Title order={1} fz={26} lh={1.2}>
              {title}
            </Title>
            {subtitle && (
              <Text c="dimmed" size="sm" mt={6}>
                {subtitle}
              </Text>
            )}
          </Box>
          {children}
        </Stack>
      </Paper>
      {footer && (
        <Text component="div" ta="center" size="sm" c="dimmed">
          {footer}
        </Text>
      )}
    </>
  );
}

/** The frame every sign-in page shares: the mark, one card, a footer line. */
export function AuthLayout({ eyebrow, title, subtitle, children, footer }: AuthLayoutProps) {
  return (
    <Center mih="100dvh" px="md" py="xl" component="main">
      <Stack w="100%" maw={440} gap="lg">
        <Group justify="center" gap="xs">
          <Image src="/favicon.svg" alt="" w={36} h={36} />
          <Text fw={700} fz="xl">
            Nuvo
          </Text>
        </Group>
        <AuthCard eyebrow={eyebrow} title={title} subtitle={subtitle} footer={footer} padding={{ base: 'lg', sm: 'xl' }}>
          {children}
        </AuthCard>
        <Text ta="center" size="xs" c="var(--nuvo-faint)">
          {translate('Protected health information stays encrypted in transit.')}
        </Text>
      </Stack>
    </Center>
  );
}
