import { Badge, Button, Card, Group, Loader, Stack, Text, Title } from '@mantine/core';
import { Link } from 'react-router';
import { translate } from '../../core/i18n';
import { plainDirection } from '../../core/lib/bidi';
import { formatDay } from '../../core/lib/dates';
import { ServiceText } from '../../core/ui/ServiceText';
import { useAuth } from '../../core/auth/AuthProvider';
import type { PatientRecord } from '../patients';
import { sessionFormatLabel, type SessionRecord } from '../sessions';
import { overviewCardText } from './chart.logic';
import { ChartSlot } from './slots';
import { useClientOverview } from './useClientOverview';

function ClientOverviewCard({ record, sessions }: { record: PatientRecord; sessions: SessionRecord[] }) {
  const { text, running, error, refresh } = useClientOverview(record, sessions);
  const shown = overviewCardText(text);
  return (
    <Card withBorder radius="md" padding="lg" data-testid="client-overview">
      <Group justify="space-between" mb="xs">
        <Group gap="xs">
          <Title order={3} size="h5">
            {translate('Client overview')}
          </Title>
          <Badge size="xs" variant="light" color="nuvo">
            {translate('AI draft')}
          </Badge>
          {running && <Loader size="xs" aria-label={translate('Writing overview')} />}
        </Group>
        <Group gap="xs">
          <Button size="xs" variant="subtle" onClick={refresh} disabled={running}>
            {translate('Refresh')}
          </Button>
          {/* The assistant opens on this client; nothing listened for the old in-page event. */}
          <Button size="xs" variant="light" component={Link} to={`/consult?patient=${record.id}`}>
            {translate('Open chat →')}
          </Button>
        </Group>
      </Group>
      {error && !running && (
        <Text size="sm" c="red" role="alert" mb={shown ? 'xs' : undefined}>
          <ServiceText>{error}</ServiceText>
        </Text>
      )}
      {(shown || running || !error) && (
        <Text size="sm" c={shown ? undefined : 'dimmed'} style={{ whiteSpace: 'pre-wrap', unicodeBidi: 'plaintext' }}>
          {(shown && plainDirection(shown)) ||
            (running
              ? translate('Reading the chart…')
              : translate('Nuvo will summarize this client from the chart and session notes. Tap Refresh to generate.'))}
        </Text>
      )}
    </Card>
  );
}

function RecentSessions({ sessions, onOpenSessions }: { sessions: SessionRecord[]; onOpenSessions(): void }) {
  return (
    <Card withBorder radius="md" padding="lg">
      <Group justify="space-between" mb="sm">
        <Title order={3} size="h5">
          {translate('Recent sessions')}
        </Title>
        {sessions.length > 0 && (
          <Button size="xs" variant="subtle" onClick={onOpenSessions}>
            {translate('All sessions')}
          </Button>
        )}
      </Group>
      {sessions.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('No sessions yet.')}
        </Text>
      ) : (
        <Stack gap={6}>
          {sessions.slice(0, 5).map((session) => (
            <Group key={session.id} justify="space-between" wrap="nowrap">
              <Text size="sm">{formatDay(session.session_date ?? session.created_at)}</Text>
              <Group gap={6}>
                <Badge size="sm" variant="light" color="gray">
                  <ServiceText>{sessionFormatLabel(session)}</ServiceText>
                </Badge>
                {(session.signed_at || session.is_signed) && (
                  <Badge size="sm" variant="light" color="teal">
                    {translate('Signed')}
                  </Badge>
                )}
              </Group>
            </Group>
          ))}
        </Stack>
      )}
    </Card>
  );
}

export function OverviewTab({
  record,
  sessions,
  onOpenSessions,
}: {
  record: PatientRecord;
  sessions: SessionRecord[];
  onOpenSessions(): void;
}) {
  const { therapist } = useAuth();
  const panel = { patient: record, sessions };
  return (
    <Stack gap="md">
      <ChartSlot name="assistant-memory" {...panel} />
      {therapist?.credential_type === 'licensed' && <ChartSlot name="insurance-coverage" {...panel} />}
      <ChartSlot name="flags" {...panel} />
      <ChartSlot name="intake-checklist" {...panel} />
      <ChartSlot name="episodes" {...panel} />
      <ChartSlot name="field-history" {...panel} />
      <ChartSlot name="access-history" {...panel} />
      <ClientOverviewCard record={record} sessions={sessions} />
      {/* The outcome panel carries id="assessments", the target of "focus=assessments". */}
      <ChartSlot name="outcome-trend" {...panel} />
      <ChartSlot name="treatment-plan-card" {...panel} />
      <ChartSlot name="open-tasks" {...panel} />
      <RecentSessions sessions={sessions} onOpenSessions={onOpenSessions} />
    </Stack>
  );
}
