import { Alert, Button, Code, Group, Paper, Stack, Text } from '@mantine/core';
import { useMutation, useQuery } from '@tanstack/react-query';
import { translate } from '../../core/i18n';
import type { ChartPanelProps } from '../../clinical/chart';
import { fetchTelehealthEnabled, sendGuestInvite, telehealthKeys } from './api';
import { inviteMessage } from './telehealth.logic';
import { ServiceText } from '../../core/ui/ServiceText';

/**
 * Video for this client, shown on the chart as its "telehealth" place: start the in-chart call,
 * or text the client a join link. "Start video" shows only where the chart can open a call.
 */
export default function TelehealthStrip({ patient, onStartVideo }: ChartPanelProps) {
  const config = useQuery({ queryKey: telehealthKeys.config, queryFn: fetchTelehealthEnabled, retry: false, staleTime: 5 * 60_000 });
  const invite = useMutation({ mutationFn: () => sendGuestInvite(patient.id) });
  if (config.data !== true) return null;
  const link = invite.data?.join_url ?? invite.data?.url ?? '';
  return (
    <Paper withBorder radius="md" p="sm" px="md">
      <Stack gap="xs">
        <Group justify="space-between">
          <Text size="sm" fw={600}>
            {translate('Telehealth')}
          </Text>
          <Group gap="xs">
            <Button size="xs" variant="light" onClick={() => invite.mutate()} loading={invite.isPending}>
              {translate('Text video link')}
            </Button>
            {onStartVideo && (
              <Button size="xs" onClick={onStartVideo}>
                {translate('Start video')}
              </Button>
            )}
          </Group>
        </Group>
        {invite.error && (
          <Alert color="red" variant="light" role="alert">
            <ServiceText>{invite.error.message}</ServiceText>
          </Alert>
        )}
        {invite.data && (
          <Alert
            color={invite.data.sms?.status === 'sent' || invite.data.sms?.status === 'queued' ? 'teal' : 'orange'}
            variant="light"
            role="status"
          >
            <Stack gap={4}>
              <Text size="sm">{inviteMessage(invite.data)}</Text>
              {link && (
                <Code style={{ overflowWrap: 'anywhere' }}>
                  <ServiceText>{link}</ServiceText>
                </Code>
              )}
            </Stack>
          </Alert>
        )}
      </Stack>
    </Paper>
  );
}
