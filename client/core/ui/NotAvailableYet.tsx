import { Center, Paper, Stack, Text, ThemeIcon, Title } from '@mantine/core';
import { translate } from '../i18n';

interface NotAvailableYetProps {
  /** The page's name, as its navigation item or heading calls it. */
  title: string;
  /** Inside a page (a tab, a panel a control opens) rather than as the whole page. */
  inline?: boolean;
}

/** What a page shows until it is built: its name and a plain statement, never a fake screen. */
export function NotAvailableYet({ title, inline = false }: NotAvailableYetProps) {
  return (
    <Center mih={inline ? undefined : '60vh'} px="md" py={inline ? 'md' : 'xl'} data-testid="not-available">
      <Paper withBorder radius="lg" p="xl" maw={460} w="100%" bg="var(--nuvo-surface)">
        <Stack align="center" gap="sm" ta="center">
          <ThemeIcon size={48} radius="xl" variant="light" aria-hidden>
            <svg width="24" height="24" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round">
              <circle cx="12" cy="12" r="9" />
              <path d="M12 7v5l3 2" />
            </svg>
          </ThemeIcon>
          <Title order={1} fz={22}>
            {translate(title)}
          </Title>
          <Text c="dimmed">{translate(inline ? 'This is not available yet' : 'This page is not available yet')}</Text>
          <Text size="sm" c="dimmed">
            {translate('It arrives in a coming version of Nuvo. Nothing is stored or sent from here.')}
          </Text>
        </Stack>
      </Paper>
    </Center>
  );
}
