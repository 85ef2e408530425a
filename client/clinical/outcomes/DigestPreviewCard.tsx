import { Alert, Badge, Button, Card, Group, SimpleGrid, Stack, Text } from '@mantine/core';
import { useMutation } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import { formatInstant } from '../../core/lib/dates';
import { previewDigest } from './api';
import { clientLabel, digestText } from './outcomes.logic';

function Figure({ label, value, color }: { label: string; value: number; color?: string }) {
  return (
    <Card withBorder padding="sm">
      <Text size="xs" c="dimmed">
        {label}
      </Text>
      <Text fw={700} size="xl" c={color}>
        {value}
      </Text>
    </Card>
  );
}

/** "Monthly Digest Preview": what this month's digest would say, made on demand. */
export function DigestPreviewCard() {
  const digest = useMutation({ mutationFn: previewDigest });
  const [copied, setCopied] = useState<'yes' | 'no' | null>(null);
  const data = digest.data;
  const copy = async () => {
    if (!data) return;
    setCopied((await copyText(digestText(data, formatInstant(data.generatedAt)))) ? 'yes' : 'no');
  };
  return (
    <Card withBorder data-testid="digest-preview">
      <Group justify="space-between" mb="sm">
        <Stack gap={0}>
          <Text fw={600}>{translate('Monthly Digest Preview')}</Text>
          {data && (
            <Text size="xs" c="dimmed">
              {data.period} · {translate('Generated: {date}', { date: formatInstant(data.generatedAt) })}
            </Text>
          )}
        </Stack>
        <Group gap="xs">
          {data && (
            <Button size="xs" variant="default" onClick={() => void copy()}>
              {translate('Copy Digest')}
            </Button>
          )}
          <Button
            size="xs"
            variant={data ? 'default' : 'filled'}
            loading={digest.isPending}
            onClick={() => {
              setCopied(null);
              digest.mutate();
            }}
          >
            {data ? translate('Refresh') : translate('Generate Preview')}
          </Button>
        </Group>
      </Group>
      {digest.isError && <Alert color="red">{digest.error.message}</Alert>}
      {copied === 'yes' && (
        <Alert color="teal" mb="sm">
          {translate('Digest copied.')}
        </Alert>
      )}
      {copied === 'no' && (
        <Alert color="red" mb="sm">
          {translate('Could not copy the digest to clipboard.')}
        </Alert>
      )}
      {!data && !digest.isError && (
        <Text size="sm" c="dimmed">
          {translate('See what this month’s digest would say before it goes out.')}
        </Text>
      )}
      {data && (
        <Stack gap="sm">
          <SimpleGrid cols={{ base: 2, sm: 3, lg: 6 }} spacing="xs">
            <Figure label={translate('Total Patients')} value={data.stats.totalPatients} />
            <Figure label={translate('Sessions (7d)')} value={data.stats.totalSessions7Days} />
            <Figure label={translate('Assessments')} value={data.stats.totalAssessments} />
            <Figure
              label={translate('Critical Alerts')}
              value={data.stats.criticalAlerts}
              color={data.stats.criticalAlerts > 0 ? 'red' : undefined}
            />
            <Figure label={translate('Improvements (30d)')} value={data.stats.improvements} />
            <Figure
              label={translate('Overdue')}
              value={data.stats.overdueCount}
              color={data.stats.overdueCount > 0 ? 'orange' : undefined}
            />
          </SimpleGrid>
          {data.riskClients.length > 0 && (
            <Group gap="xs">
              <Text size="sm" fw={500}>
                {translate('Clients with Critical Alerts:')}
              </Text>
              {data.riskClients.map((row) => (
                <Badge key={row.patient_id} color="red" variant="light" style={{ maxWidth: '16rem' }}>
                  {clientLabel(row)} ({row.alert_count})
                </Badge>
              ))}
            </Group>
          )}
        </Stack>
      )}
    </Card>
  );
}
