import {
  Alert,
  Badge,
  Button,
  Card,
  Chip,
  Grid,
  Group,
  NavLink,
  Paper,
  ScrollArea,
  SegmentedControl,
  Stack,
  Text,
  Title,
} from '@mantine/core';
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { Link } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { copyText } from '../../core/lib/clipboard';
import { formatDay } from '../../core/lib/dates';
import { useDialogs } from '../../core/lib/dialogs';
import { chartKeys, type ChartPanelProps, type CaseIntelligence, riskLevelLabel } from '../chart';
import { deleteSession } from './api';
import { CosignBadge } from './TraineeChecklist';
import {
  defaultSessionView,
  filterSessions,
  SESSION_FILTERS,
  sessionCopyText,
  sessionFormatLabel,
  sessionNumbers,
  type SessionFilter,
  type SessionView,
} from './sessions.logic';
import type { SessionRecord } from './types';
import { plainDirection } from '../../core/lib/bidi';
import { ServiceText } from '../../core/ui/ServiceText';

const words = (value: unknown) => (typeof value === 'string' && value ? value.replace(/_/g, ' ') : '—');

function IntelligenceStrip({ intelligence }: { intelligence: CaseIntelligence | null | undefined }) {
  const status = intelligence?.status;
  if (!status) return null;
  const items: [string, string][] = [
    [phrase('Risk'), riskLevelLabel(status.risk_level)],
    [phrase('Documentation'), words(status.documentation_readiness)],
    [phrase('Plan'), words(status.treatment_plan_status)],
    [phrase('Next focus'), (status.next_session_focus ?? []).filter((f) => typeof f === 'string').join('; ') || '—'],
  ];
  return (
    <Paper withBorder radius="md" p="sm" bg="var(--nuvo-surface)">
      <Group gap="lg" wrap="wrap">
        {items.map(([label, value]) => (
          <div key={label}>
            <Text size="xs" c="dimmed" tt="uppercase" fw={700}>
              {translate(label)}
            </Text>
            <Text size="sm" tt={label === 'Next focus' ? undefined : 'capitalize'}>
              {value}
            </Text>
          </div>
        ))}
      </Group>
    </Paper>
  );
}

function SessionDetail({ patientId, session, number }: { patientId: number; session: SessionRecord; number: number }) {
  const queryClient = useQueryClient();
  const { confirm, dialogs } = useDialogs();
  const [view, setView] = useState<SessionView>(() => defaultSessionView(session));
  const [copied, setCopied] = useState<boolean | null>(null);
  const text = sessionCopyText(session, view);
  const remove = useMutation({
    mutationFn: () => deleteSession(patientId, session.id),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: chartKeys.chart(patientId) }),
  });
  const signed = Boolean(session.signed_at || session.is_signed);

  return (
    <Card withBorder radius="md" padding="lg">
      <Stack gap="sm">
        <Group justify="space-between">
          <Group gap="xs">
            <Title order={3} size="h5">
              {translate('Session')} {number} · {formatDay(session.session_date ?? session.created_at)}
            </Title>
            <Badge variant="light" color="gray">
              <ServiceText>{sessionFormatLabel(session)}</ServiceText>
            </Badge>
            {signed && (
              <Badge variant="light" color="teal">
                {translate('Signed')}
              </Badge>
            )}
            <CosignBadge row={session} />
          </Group>
          <Button component={Link} to={`/patients/${patientId}/sessions/${session.id}`} size="xs" variant="light">
            {translate('Open note')}
          </Button>
        </Group>
        <SegmentedControl
          value={view}
          onChange={(value) => {
            setView(value as SessionView);
            setCopied(null);
          }}
          data={[
            { value: 'analysis', label: translate('AI Analysis') },
            { value: 'note', label: translate('Session Note') },
            { value: 'plan', label: translate('Treatment Plan') },
          ]}
        />
        <Text
          size="sm"
          style={{ whiteSpace: 'pre-wrap', unicodeBidi: 'plaintext' }}
          c={text ? undefined : 'dimmed'}
          data-testid="session-view"
        >
          {(text && plainDirection(text)) || translate('Nothing recorded here yet.')}
        </Text>
        <Group gap="xs">
          <Button
            size="xs"
            variant="default"
            disabled={!text}
            onClick={async () => {
              setCopied(await copyText(text));
            }}
          >
            {translate('Copy')}
          </Button>
          {!signed && (
            <Button
              size="xs"
              variant="subtle"
              color="red"
              loading={remove.isPending}
              onClick={async () => {
                const ok = await confirm({
                  title: translate('Delete session'),
                  message: translate('Delete this session? This cannot be undone.'),
                  confirmLabel: translate('Delete'),
                  danger: true,
                });
                if (ok) remove.mutate();
              }}
            >
              {translate('Delete')}
            </Button>
          )}
          {copied !== null && (
            <Text size="xs" c={copied ? 'teal' : 'red'} role="status">
              {translate(copied ? 'Copied.' : 'Copying is not allowed here; select the text instead.')}
            </Text>
          )}
        </Group>
        {remove.error && (
          <Alert color="red" variant="light" role="alert">
            {remove.error.message}
          </Alert>
        )}
      </Stack>
      {dialogs}
    </Card>
  );
}

/** The chart's Sessions tab: the history, filtered by note format, and one session's note. */
export function SessionsTab({ patient: record, sessions, intelligence }: ChartPanelProps) {
  const [filter, setFilter] = useState<SessionFilter>('All');
  const shown = useMemo(() => filterSessions(sessions, filter), [sessions, filter]);
  const numbers = useMemo(() => sessionNumbers(sessions), [sessions]);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const selected = shown.find((s) => s.id === selectedId) ?? shown[0] ?? null;

  return (
    <Stack gap="md">
      <Group justify="space-between">
        <Chip.Group value={filter} onChange={(value) => setFilter(value as SessionFilter)}>
          <Group gap={6}>
            {SESSION_FILTERS.map((f) => (
              <Chip key={f} value={f} size="sm" variant="light">
                {f === 'All' ? translate('All') : f}
              </Chip>
            ))}
          </Group>
        </Chip.Group>
        <Button component={Link} to={`/patients/${record.id}/sessions/new`}>
          {translate('New session')}
        </Button>
      </Group>
      {sessions.length === 0 ? (
        <Paper withBorder radius="md" p="xl">
          <Text ta="center" c="dimmed">
            {translate('No sessions yet. Start one with New session.')}
          </Text>
        </Paper>
      ) : (
        <Grid gap="md">
          <Grid.Col span={{ base: 12, md: 4 }}>
            <Paper withBorder radius="md" p={4}>
              <ScrollArea.Autosize mah={560}>
                {shown.length === 0 && (
                  <Text size="sm" c="dimmed" p="sm">
                    {translate('No sessions in this format.')}
                  </Text>
                )}
                {shown.map((session) => (
                  <NavLink
                    key={session.id}
                    active={selected?.id === session.id}
                    onClick={() => setSelectedId(session.id)}
                    label={
                      <Group gap={6} wrap="nowrap">
                        <Text size="sm" fw={600}>
                          #{numbers.get(session.id)}
                        </Text>
                        <Text size="sm">{formatDay(session.session_date ?? session.created_at)}</Text>
                        <Badge size="xs" variant="light" color="gray">
                          <ServiceText>{sessionFormatLabel(session)}</ServiceText>
                        </Badge>
                        {session.ai_feedback && (
                          <Badge size="xs" variant="dot" color="violet" title={translate('AI analysis')}>
                            {translate('AI')}
                          </Badge>
                        )}
                        {session.treatment_plan && (
                          <Badge size="xs" variant="dot" color="cyan" title={translate('Treatment plan')}>
                            {translate('Plan')}
                          </Badge>
                        )}
                      </Group>
                    }
                    description={
                      <Text size="xs" c="dimmed" lineClamp={1}>
                        {session.assessment ? <ServiceText>{session.assessment}</ServiceText> : translate('No assessment recorded')}
                      </Text>
                    }
                  />
                ))}
              </ScrollArea.Autosize>
            </Paper>
          </Grid.Col>
          <Grid.Col span={{ base: 12, md: 8 }}>
            <Stack gap="sm">
              <IntelligenceStrip intelligence={intelligence} />
              {selected && (
                <SessionDetail key={selected.id} patientId={record.id} session={selected} number={numbers.get(selected.id) ?? 0} />
              )}
            </Stack>
          </Grid.Col>
        </Grid>
      )}
    </Stack>
  );
}

export default SessionsTab;
