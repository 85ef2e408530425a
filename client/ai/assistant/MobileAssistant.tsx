import { Button, Group, Paper, Stack, Text } from '@mantine/core';
import { IconCalendarCheck, IconMicrophone, IconNews, IconUsers } from '@tabler/icons-react';
import { useNavigate } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { Composer, Conversation } from './Conversation';
import { useAssistant } from './useAssistant';

const QUICK = [
  { label: phrase('Check in client'), prompt: 'Check in my next client', icon: IconCalendarCheck },
  { label: phrase('Record session'), path: '/m/record', icon: IconMicrophone },
  { label: phrase('Review caseload'), prompt: 'Give me a caseload overview', icon: IconUsers },
  { label: phrase("Today's briefs"), prompt: "Show me today's pre-session briefs", icon: IconNews },
] as const;

/** The assistant as a whole phone screen. */
export default function MobileAssistant() {
  const assistant = useAssistant({ mobile: true });
  const navigate = useNavigate();
  const busy = assistant.state.waiting;
  return (
    <Paper
      radius="lg"
      withBorder
      data-testid="mobile-assistant"
      style={{
        display: 'flex',
        flexDirection: 'column',
        height: 'calc(100dvh - 52px - 64px - 2 * var(--mantine-spacing-md))',
        overflow: 'hidden',
      }}
    >
      <Stack gap={2} px="sm" pt="sm" pb={6} style={{ borderBottom: '1px solid var(--mantine-color-default-border)' }}>
        <Group gap={6}>
          <Text fw={700}>Nuvo</Text>
          <span aria-hidden style={{ width: 8, height: 8, borderRadius: 4, background: 'var(--mantine-color-teal-5)' }} />
        </Group>
        <Text size="xs" c="dimmed">
          {translate('Agent · Schedule · Assess · Report')}
        </Text>
      </Stack>
      <Conversation assistant={assistant} starters={[]} />
      <Group gap={6} px="sm" pt={6} wrap="wrap">
        {QUICK.map((quick) => (
          <Button
            key={quick.label}
            size="compact-xs"
            variant="light"
            leftSection={<quick.icon size={14} />}
            disabled={busy && 'prompt' in quick}
            onClick={() => ('path' in quick ? void navigate(quick.path) : void assistant.send(quick.prompt))}
          >
            {translate(quick.label)}
          </Button>
        ))}
      </Group>
      <Composer assistant={assistant} allowImages={false} sendSpokenWords />
    </Paper>
  );
}
