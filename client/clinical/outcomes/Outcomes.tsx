import '@mantine/charts/styles.css';
import { LineChart } from '@mantine/charts';
import {
  Alert,
  Badge,
  Button,
  Card,
  Group,
  Loader,
  Modal,
  Progress,
  SegmentedControl,
  Select,
  SimpleGrid,
  Stack,
  Table,
  Tabs,
  Text,
  Title,
} from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { formatDay, formatInstant } from '../../core/lib/dates';
import { downloadBytes, safeFileName } from '../../core/lib/download';
import { readStorage, writeStorage } from '../../core/lib/storage';
import { buildTextPdf } from '../../core/lib/textPdf';
import { AdministerDialog } from '../assessments';
import { BUILTIN_IDS } from '../assessments';
import { fetchPatients, patientKeys } from '../patients';
import {
  deleteAlert,
  fetchAdherence,
  fetchAlerts,
  fetchCaseload,
  fetchOverdue,
  fetchPractice,
  fetchPracticeTrend,
  fetchProgress,
  markAlertRead,
  outcomeKeys,
} from './api';
import {
  caseloadAlert,
  chartRows,
  filterAlerts,
  narrative,
  nonResponderLine,
  readSnoozes,
  snooze,
  SNOOZE_KEY,
  visibleOverdue,
  type AlertFilter,
} from './outcomes.logic';
import { DigestPreviewCard } from './DigestPreviewCard';
import { MemberInstrumentSections } from './MemberOutcomes';
import { SupervisionNotes } from './SupervisionNotes';
import { PHQ_BANDS, ScoreChart } from './ScoreChart';
import type { OutcomeAlert, TimelineEntry } from './types';

const TABS = ['overview', 'alerts', 'client', 'practice', 'caseload'] as const;
type Tab = (typeof TABS)[number];

const TREND_WORDS: Record<string, string> = {
  IMPROVING: phrase('IMPROVING'),
  WORSENING: phrase('WORSENING'),
  STABLE: phrase('STABLE'),
};
const BADGE_WORDS = { Declining: phrase('Declining'), Stalled: phrase('Stalled') };

const SEVERITY_STYLE: Record<string, { label: string; icon: string; color: string }> = {
  CRITICAL: { label: phrase('Critical'), icon: '🚨', color: 'red' },
  WARNING: { label: phrase('Warning'), icon: '⚠️', color: 'orange' },
  SUCCESS: { label: phrase('Positive'), icon: '✅', color: 'teal' },
  INFO: { label: phrase('Info'), icon: 'ℹ️', color: 'blue' },
};

function Tile({ label, value, hint, color }: { label: string; value: string | number; hint?: string; color?: string }) {
  return (
    <Card withBorder padding="sm">
      <Text size="xs" c="dimmed" tt="uppercase" fw={600}>
        {label}
      </Text>
      <Text size="xl" fw={700} c={color}>
        {value}
      </Text>
      {hint && (
        <Text size="xs" c="dimmed">
          {hint}
        </Text>
      )}
    </Card>
  );
}

function Overview({ openClient }: { openClient: (id: number) => void }) {
  const practice = useQuery({ queryKey: outcomeKeys.practice, queryFn: fetchPractice });
  const trend = useQuery({ queryKey: outcomeKeys.trend, queryFn: fetchPracticeTrend });
  if (practice.isPending) return <Loader />;
  if (practice.isError)
    return (
      <Alert color="red" title={translate('Practice overview could not load')}>
        {practice.error.message}
      </Alert>
    );
  const stats = practice.data;
  const n = stats.activeClients;
  const pct = n ? Math.round((stats.improvements / n) * 100) : 0;
  const trendRows = (trend.data?.trend ?? []).map((row) => ({ ...row, label: formatDay(`${row.label}-01`) }));
  return (
    <Stack>
      {n > 0 && (
        <Text size="xs" c="dimmed">
          {translate('Grounded in {n} assessments across {m} clients', { n: stats.totalAssessments, m: n })}
        </Text>
      )}
      <Text size="lg" data-testid="outcome-narrative">
        {narrative(stats)}
      </Text>
      {n > 0 && (
        <>
          <SimpleGrid cols={{ base: 2, md: 5 }}>
            <Tile label={translate('Active clients')} value={n} />
            <Tile label={translate('Improving')} value={`${pct}%`} hint={translate('{m} of {n}', { m: stats.improvements, n })} />
            <Tile label={translate('Remission rate')} value={stats.remissionRate === null ? '—' : `${stats.remissionRate}%`} />
            <Tile
              label={translate('Needs review')}
              value={stats.nonResponders.length + stats.criticalAlerts}
              hint={translate('declining / at-risk')}
            />
            <Tile label={translate('Assessments')} value={stats.totalAssessments} />
          </SimpleGrid>
          <Card withBorder>
            <Group justify="space-between" mb="xs">
              <Text fw={600}>{translate('Caseload symptom trend')}</Text>
              <Text size="xs" c="dimmed">
                {translate('avg · 6 months')}
              </Text>
            </Group>
            {trendRows.some((row) => row.phq9 !== null || row.gad7 !== null) ? (
              <LineChart
                h={220}
                data={trendRows}
                dataKey="label"
                connectNulls
                withLegend
                yAxisProps={{ domain: [0, 27] }}
                series={[
                  { name: 'phq9', label: 'PHQ-9', color: 'indigo.6' },
                  { name: 'gad7', label: 'GAD-7', color: 'cyan.6' },
                ]}
              />
            ) : (
              <Text c="dimmed">{translate('Administer PHQ-9 / GAD-7 over a few weeks and the caseload trend appears here.')}</Text>
            )}
          </Card>
          <Card withBorder>
            <Text fw={600} mb="xs">
              {translate('Needs attention')}
            </Text>
            {stats.nonResponders.length === 0 ? (
              <Text c="dimmed">{translate('No clients are off-track right now.')}</Text>
            ) : (
              <Stack gap="xs">
                {stats.nonResponders.slice(0, 6).map((row) => {
                  const line = nonResponderLine(row);
                  return (
                    <Group
                      key={row.patient_id}
                      justify="space-between"
                      style={{ cursor: 'pointer' }}
                      onClick={() => openClient(row.patient_id)}
                    >
                      <Group gap="xs">
                        <Badge variant="light" radius="xl">
                          {row.client_label.slice(0, 2).toUpperCase()}
                        </Badge>
                        <Text>{row.client_label}</Text>
                        <Text size="sm" c="dimmed">
                          {line.text}
                        </Text>
                      </Group>
                      <Badge color={line.badge === 'Declining' ? 'red' : 'yellow'}>{translate(BADGE_WORDS[line.badge])}</Badge>
                    </Group>
                  );
                })}
              </Stack>
            )}
          </Card>
        </>
      )}
    </Stack>
  );
}

function Alerts({ filter, setFilter }: { filter: AlertFilter; setFilter: (f: AlertFilter) => void }) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const alerts = useQuery({ queryKey: outcomeKeys.alerts, queryFn: fetchAlerts });
  const overdue = useQuery({ queryKey: outcomeKeys.overdue, queryFn: fetchOverdue });
  const [snoozes, setSnoozes] = useState(() => readSnoozes(readStorage(SNOOZE_KEY)));
  const refresh = () => void queryClient.invalidateQueries({ queryKey: ['outcomes'] });
  const read = useMutation({ mutationFn: markAlertRead, onSettled: refresh });
  const remove = useMutation({ mutationFn: deleteAlert, onSettled: refresh });
  const readAll = useMutation({
    mutationFn: async (list: OutcomeAlert[]) => {
      for (const alert of list) await markAlertRead(alert.id);
    },
    onSettled: refresh,
  });
  const clearAll = useMutation({
    mutationFn: async (list: OutcomeAlert[]) => {
      for (const alert of list) await deleteAlert(alert.id);
    },
    onSettled: refresh,
  });
  const shown = filterAlerts(alerts.data ?? [], filter);
  const unread = (alerts.data ?? []).filter((a) => !a.is_read);
  const reminders = visibleOverdue(overdue.data ?? [], snoozes, Date.now());
  return (
    <Stack>
      <Group justify="space-between">
        <SegmentedControl
          value={filter}
          onChange={(value) => setFilter(value as AlertFilter)}
          data={[
            { value: 'all', label: translate('All') },
            { value: 'unread', label: translate('Unread') },
            { value: 'critical', label: translate('🚨 Critical') },
          ]}
        />
        <Group gap="xs">
          <Text size="sm" c="dimmed">
            {translate('{n} alerts', { n: shown.length })}
          </Text>
          {unread.length > 0 && (
            <Button size="xs" variant="default" onClick={() => readAll.mutate(unread)} loading={readAll.isPending}>
              {translate('Mark all as read')}
            </Button>
          )}
          {shown.length > 0 && (
            <Button size="xs" variant="subtle" color="red" onClick={() => clearAll.mutate(shown)} loading={clearAll.isPending}>
              {translate('Clear all')}
            </Button>
          )}
        </Group>
      </Group>
      {alerts.isPending ? (
        <Loader />
      ) : shown.length === 0 ? (
        <Card withBorder>
          <Text fw={600}>{translate('No alerts')}</Text>
          <Text c="dimmed">{translate('Your caseload looks stable')}</Text>
        </Card>
      ) : (
        shown.map((alert) => {
          const style = SEVERITY_STYLE[alert.severity] ?? (SEVERITY_STYLE.INFO as { label: string; icon: string; color: string });
          return (
            <Card
              key={alert.id}
              withBorder
              padding="sm"
              style={{ cursor: alert.patient_id ? 'pointer' : undefined, borderLeft: `4px solid var(--mantine-color-${style.color}-6)` }}
              onClick={() => alert.patient_id && navigate(`/patients/${alert.patient_id}`)}
              data-testid="outcome-alert"
            >
              <Group justify="space-between" wrap="nowrap" align="flex-start">
                <Stack gap={2}>
                  <Group gap="xs">
                    <Badge color={style.color} variant="light">
                      {style.icon} {translate(style.label)}
                    </Badge>
                    {alert.client_label && <Text fw={600}>{alert.client_label}</Text>}
                    {!alert.is_read && <Badge size="xs" circle color="blue" aria-label={translate('Unread')} />}
                  </Group>
                  <Text fw={500}>{alert.title}</Text>
                  <Text size="sm" c="dimmed">
                    {alert.description}
                  </Text>
                  <Text size="xs" c="dimmed">
                    {formatInstant(alert.created_at)}
                  </Text>
                </Stack>
                <Group gap={4} wrap="nowrap" onClick={(event) => event.stopPropagation()}>
                  {!alert.is_read && (
                    <Button size="compact-xs" variant="default" onClick={() => read.mutate(alert.id)}>
                      {translate('Mark read')}
                    </Button>
                  )}
                  <Button size="compact-xs" variant="subtle" color="red" onClick={() => remove.mutate(alert.id)}>
                    {translate('Dismiss')}
                  </Button>
                </Group>
              </Group>
            </Card>
          );
        })
      )}
      <Title order={4} mt="md">
        {translate('Overdue Assessments ({n})', { n: reminders.length })}
      </Title>
      {reminders.map((reminder) => (
        <Card key={reminder.patient_id} withBorder padding="sm" data-testid="overdue-row">
          <Group justify="space-between">
            <Stack gap={0}>
              <Text fw={600}>{reminder.client_label ?? translate('Client')}</Text>
              <Text size="sm" c="dimmed">
                {reminder.days_overdue === null ? translate('Never assessed') : translate('{n}d overdue', { n: reminder.days_overdue })} ·{' '}
                {translate('Missing: {ids}', { ids: reminder.template_types_overdue.map((id) => id.toUpperCase()).join(', ') })}
              </Text>
            </Stack>
            <Group gap="xs">
              <Button size="xs" variant="default" onClick={() => navigate(`/patients/${reminder.patient_id}`)}>
                {translate('Schedule')}
              </Button>
              <Button
                size="xs"
                variant="subtle"
                onClick={() => {
                  const next = snooze(snoozes, reminder.patient_id, Date.now());
                  writeStorage(SNOOZE_KEY, JSON.stringify(next));
                  setSnoozes(next);
                }}
              >
                {translate('Done')}
              </Button>
            </Group>
          </Group>
        </Card>
      ))}
    </Stack>
  );
}

function ClientProgressTab({
  patientId,
  setPatientId,
  administerFirst = false,
}: {
  patientId: number | null;
  setPatientId: (id: number | null) => void;
  /** Opened from the practice tab's "Administer Assessment": the form opens as soon as the client is known. */
  administerFirst?: boolean;
}) {
  const patients = useQuery({ queryKey: patientKeys.list('active', ''), queryFn: ({ signal }) => fetchPatients('active', '', signal) });
  const progress = useQuery({
    queryKey: outcomeKeys.progress(patientId ?? 0),
    queryFn: ({ signal }) => fetchProgress(patientId as number, signal),
    enabled: patientId !== null,
  });
  const [administering, setAdministering] = useState(administerFirst);
  const [riskNotice, setRiskNotice] = useState<string | null>(null);
  const [exporting, setExporting] = useState(false);
  const [exportNote, setExportNote] = useState<string | null>(null);
  const patient = (patients.data ?? []).find((p) => p.id === patientId);
  const data = progress.data;
  const tile = (label: string, key: 'phq9' | 'gad7', which: 'current' | 'baseline') => {
    const value = data?.[key]?.[which] ?? null;
    const baseline = data?.[key]?.baseline ?? null;
    const hint =
      which === 'current' && value !== null && baseline !== null
        ? `${value - baseline >= 0 ? '+' : '\u2212'}${Math.abs(value - baseline)} ${translate('pts from baseline')} · ${(data?.[key]?.count ?? 0) > 1 ? translate(TREND_WORDS[data?.[key]?.trend ?? 'STABLE'] ?? 'STABLE') : translate('Insufficient data')}`
        : undefined;
    return <Tile label={label} value={value === null ? translate('No data') : value} hint={hint} />;
  };
  return (
    <Stack>
      <Group align="flex-end">
        <Select
          label={translate('Client')}
          searchable
          w={320}
          data={(patients.data ?? []).map((p) => ({ value: String(p.id), label: String(p.display_name ?? p.client_id ?? p.id) }))}
          value={patientId === null ? null : String(patientId)}
          onChange={(value) => setPatientId(value ? Number(value) : null)}
        />
        <Button disabled={!patient} onClick={() => setAdministering(true)}>
          {translate('Administer Assessment')}
        </Button>
        <Button
          variant="default"
          disabled={!data || !patient}
          loading={exporting}
          onClick={async () => {
            if (!patient || !data) return;
            const name = String(patient.display_name ?? patient.client_id);
            setExporting(true);
            setExportNote(null);
            try {
              const pdf = await progressReportPdf(name, data.timeline);
              downloadBytes(safeFileName(`${name}-progress-report`, 'pdf'), pdf.bytes, 'application/pdf');
              if (pdf.missingCharacters.length) setExportNote(translate('Some characters could not be drawn in the PDF.'));
            } catch {
              setExportNote(translate('The PDF could not be made.'));
            } finally {
              setExporting(false);
            }
          }}
        >
          {translate('Export PDF')}
        </Button>
      </Group>
      {exportNote && (
        <Alert color="yellow" variant="light">
          {exportNote}
        </Alert>
      )}
      {patient && (
        <AdministerDialog
          opened={administering}
          onClose={() => setAdministering(false)}
          patient={patient as { id: number }}
          only={BUILTIN_IDS}
          itemMark={(definition, index) =>
            definition.id === 'phq-9' && index === 8
              ? translate('⚠️ Risk item')
              : definition.id === 'cssrs' && index >= 1
                ? translate('⚠️ Active ideation')
                : null
          }
          onDone={(record) => {
            if (record.risk_flags.length > 0)
              setRiskNotice(
                `${translate('⚠️ Risk flag detected! Score: {score} ({level}).', { score: String(record.total_score), level: record.severity_level ?? '' })}\n\n${translate('Please review immediately.')}`,
              );
          }}
        />
      )}
      <Modal opened={riskNotice !== null} onClose={() => setRiskNotice(null)} title={translate('Risk flag')} closeOnClickOutside={false}>
        <Text style={{ whiteSpace: 'pre-line' }}>{riskNotice}</Text>
        <Group justify="flex-end" mt="md">
          <Button onClick={() => setRiskNotice(null)}>{translate('OK')}</Button>
        </Group>
      </Modal>
      {patientId === null ? (
        <Text c="dimmed">{translate('Choose a client to see their progress.')}</Text>
      ) : progress.isPending ? (
        <Loader />
      ) : progress.isError || !data ? (
        <Alert color="red" variant="light">
          <Group justify="space-between">
            <Text size="sm">{progress.error?.message ?? translate('Unable to load progress.')}</Text>
            <Button size="compact-xs" variant="default" onClick={() => void progress.refetch()}>
              {translate('Retry')}
            </Button>
          </Group>
        </Alert>
      ) : (
        <>
          <SimpleGrid cols={{ base: 2, md: 4 }}>
            {tile(translate('PHQ-9 Current'), 'phq9', 'current')}
            {tile(translate('PHQ-9 Baseline'), 'phq9', 'baseline')}
            {tile(translate('GAD-7 Current'), 'gad7', 'current')}
            {tile(translate('GAD-7 Baseline'), 'gad7', 'baseline')}
          </SimpleGrid>
          <Card withBorder>
            <Text fw={600} mb="xs">
              {translate('Progress Timeline')}
            </Text>
            <ScoreChart
              data={chartRows(data.timeline, ['phq9', 'gad7']).filter((row) => row.phq9 !== null || row.gad7 !== null)}
              series={[
                { name: 'phq9', label: 'PHQ-9', color: 'indigo.6' },
                { name: 'gad7', label: 'GAD-7', color: 'cyan.6' },
              ]}
              max={27}
              bands={PHQ_BANDS}
              reference={{ y: 10, label: translate('Moderate (10)') }}
              height={280}
            />
            <Group gap="md" mt="xs">
              {[
                ['green', phrase('Minimal (0-4)')],
                ['yellow', phrase('Mild (5-9)')],
                ['orange', phrase('Moderate (10-14)')],
                ['red', phrase('Severe (15+)')],
              ].map(([color, label]) => (
                <Badge key={label} color={color} variant="light">
                  {translate(label as string)}
                </Badge>
              ))}
            </Group>
          </Card>
          <MemberInstrumentSections byMember={data.byMember ?? {}} />
        </>
      )}
      {patientId !== null && <SupervisionNotes key={patientId} patientId={patientId} />}
    </Stack>
  );
}

/**
 * The progress report as a PDF drawn from text on this machine: the desktop window opens no
 * second window to print from, and nothing typed is read as markup.
 */
function progressReportPdf(name: string, timeline: TimelineEntry[]) {
  const score = (instrument: string, value?: number, severity?: string) =>
    value === undefined ? null : `${instrument} ${value}${severity ? ` (${severity})` : ''}`;
  const lines = timeline.map((row) =>
    [formatDay(row.date), score('PHQ-9', row.phq9, row.phq9_severity), score('GAD-7', row.gad7, row.gad7_severity)]
      .filter(Boolean)
      .join('   '),
  );
  return buildTextPdf({
    title: translate('Progress Report'),
    meta: [translate('Client: {name}', { name }), translate('Generated: {date}', { date: formatDay(new Date().toISOString()) })],
    blocks: [
      { heading: translate('Assessment Timeline'), text: lines.length ? lines.join('\n') : translate('No assessments administered yet') },
    ],
  });
}

function Practice({ showCritical, administer }: { showCritical: () => void; administer: (patientId: number) => void }) {
  const practice = useQuery({ queryKey: outcomeKeys.practice, queryFn: fetchPractice });
  const patients = useQuery({ queryKey: patientKeys.list('active', ''), queryFn: ({ signal }) => fetchPatients('active', '', signal) });
  const [noPatients, setNoPatients] = useState(false);
  const adherence = useQuery({ queryKey: outcomeKeys.adherence, queryFn: fetchAdherence });
  const alerts = useQuery({ queryKey: outcomeKeys.alerts, queryFn: fetchAlerts });
  if (practice.isPending) return <Loader />;
  if (practice.isError)
    return (
      <Alert color="red" title={translate('Practice overview could not load')}>
        {practice.error.message}
      </Alert>
    );
  const stats = practice.data;
  const unread = (alerts.data ?? []).filter((a) => !a.is_read).length;
  const rate = adherence.data?.adherence_rate ?? null;
  const rateColor = rate === null ? undefined : rate >= 70 ? 'teal' : rate >= 40 ? 'orange' : 'red';
  const rows: [string, string][] = [
    ['Minimal', phrase('Minimal (0-4)')],
    ['Mild', phrase('Mild (5-9)')],
    ['Moderate', phrase('Moderate (10-14)')],
    ['Moderately Severe', phrase('Moderately Severe (15-19)')],
    ['Severe', phrase('Severe (20-27)')],
  ];
  return (
    <Stack>
      <Group justify="flex-end" gap="sm">
        {noPatients && (
          <Text size="sm" c="dimmed">
            {translate('Add patients first')}
          </Text>
        )}
        <Button
          loading={patients.isPending}
          onClick={() => {
            const first = patients.data?.[0];
            if (first) administer(first.id);
            else setNoPatients(true);
          }}
        >
          {translate('Administer Assessment')}
        </Button>
      </Group>
      {stats.criticalAlerts > 0 && (
        <Alert
          color="red"
          title={
            stats.criticalAlerts === 1
              ? translate('{n} Critical Alert Requires Attention', { n: 1 })
              : translate('{n} Critical Alerts Require Attention', { n: stats.criticalAlerts })
          }
        >
          <Group justify="space-between">
            <Text size="sm">{translate('Suicide risk flags are present. Review immediately.')}</Text>
            <Button size="xs" color="red" onClick={showCritical}>
              {translate('View Critical Alerts')}
            </Button>
          </Group>
        </Alert>
      )}
      <SimpleGrid cols={{ base: 2, md: 4 }}>
        <Tile label={translate('Total Assessments')} value={stats.totalAssessments} />
        <Tile label={translate('Clients Tracked')} value={stats.activeClients} />
        <Tile label={translate('Improvements')} value={stats.improvements} />
        <Tile
          label={translate('Unread Alerts')}
          value={stats.criticalAlerts > 0 ? `🚨 ${unread}` : unread}
          color={stats.criticalAlerts > 0 ? 'red' : undefined}
        />
      </SimpleGrid>
      <SimpleGrid cols={{ base: 1, md: 4 }}>
        <Tile
          label={translate('MBC Adherence')}
          value={rate === null ? '—' : `${rate}%`}
          color={rateColor}
          hint={
            adherence.data && adherence.data.total_sessions > 0
              ? translate('{n} of {m} sessions have assessments', { n: adherence.data.sessions_with_mbc, m: adherence.data.total_sessions })
              : translate('No completed sessions yet')
          }
        />
        <Tile
          label={translate('Remission Rate')}
          value={stats.remissionRate === null ? '—' : `${stats.remissionRate}%`}
          hint={translate('Patients achieving PHQ-9 ≤ 9 from baseline ≥ 10')}
        />
        <Tile
          label={translate('Avg Sessions to Remission')}
          value={stats.avgSessionsToRemission === null ? translate('Insufficient data') : stats.avgSessionsToRemission}
          hint={translate('Sessions from baseline to PHQ-9 ≤ 9')}
        />
        <Tile
          label={translate('Non-Responders')}
          value={stats.nonResponders.length}
          hint={translate('4+ PHQ-9 assessments, <20% improvement')}
        />
      </SimpleGrid>
      {stats.nonResponders.length > 0 && (
        <Card withBorder>
          <Text fw={600} mb="xs">
            {translate('Non-Responders, Consider treatment adjustment')}
          </Text>
          <Table>
            <Table.Tbody>
              {stats.nonResponders.map((row) => (
                <Table.Tr key={row.patient_id}>
                  <Table.Td>{row.client_label}</Table.Td>
                  <Table.Td>{translate('{n} assessments', { n: row.assessments_count })}</Table.Td>
                  <Table.Td>
                    {row.baseline_score} → {row.latest_score}
                  </Table.Td>
                  <Table.Td c={(row.percent_change ?? 0) > 0 ? 'red' : 'orange'}>{nonResponderLine(row).text.split(' · ')[1]}</Table.Td>
                </Table.Tr>
              ))}
            </Table.Tbody>
          </Table>
        </Card>
      )}
      <SimpleGrid cols={{ base: 1, md: 2 }}>
        <Tile
          label={translate('Average PHQ-9 Score')}
          value={stats.avgPhq9 === null ? '—' : `${stats.avgPhq9} / 27`}
          hint={`${translate('vs. national community avg 7.2 (Mild)')} · ${translate('{n} clients tracked', { n: stats.phq9Count })}`}
        />
        <Tile
          label={translate('Average GAD-7 Score')}
          value={stats.avgGad7 === null ? '—' : `${stats.avgGad7} / 21`}
          hint={`${translate('vs. national community avg 5.8 (Mild)')} · ${translate('{n} clients tracked', { n: stats.gad7Count })}`}
        />
      </SimpleGrid>
      <Text size="xs" c="dimmed">
        {translate(
          'National community averages are from large population studies. Clinical populations typically score higher. Expected PHQ-9 reduction with CBT: ~50% over 12 weeks',
        )}{' '}
        (Cuijpers et al., 2013)
      </Text>
      <Card withBorder>
        <Text fw={600} mb="xs">
          {translate('PHQ-9 Severity Distribution (Current Scores)')}
        </Text>
        <Stack gap={6}>
          {rows.map(([key, label]) => {
            const count = stats.phq9Distribution[key] ?? 0;
            return (
              <Group key={key} gap="sm" wrap="nowrap">
                <Text size="sm" w={220}>
                  {translate(label)}
                </Text>
                <Progress value={stats.phq9Count ? Math.round((count / stats.phq9Count) * 100) : 0} style={{ flex: 1 }} />
                <Text size="sm" w={30} ta="right">
                  {count}
                </Text>
              </Group>
            );
          })}
        </Stack>
      </Card>
      <DigestPreviewCard />
    </Stack>
  );
}

function Caseload() {
  const navigate = useNavigate();
  const caseload = useQuery({ queryKey: outcomeKeys.caseload, queryFn: fetchCaseload });
  if (caseload.isPending) return <Loader />;
  if (caseload.isError) return <Alert color="red">{caseload.error.message}</Alert>;
  if (caseload.data.length === 0) return <Text c="dimmed">{translate('No caseload data yet')}</Text>;
  return (
    <Table highlightOnHover>
      <Table.Thead>
        <Table.Tr>
          <Table.Th>{translate('Client')}</Table.Th>
          <Table.Th>PHQ-9</Table.Th>
          <Table.Th>GAD-7</Table.Th>
          <Table.Th>{translate('Last Assessed')}</Table.Th>
          <Table.Th>{translate('Alert')}</Table.Th>
        </Table.Tr>
      </Table.Thead>
      <Table.Tbody>
        {caseload.data.map((row) => {
          const alert = caseloadAlert(row);
          return (
            <Table.Tr
              key={row.patient_id}
              style={{ cursor: 'pointer' }}
              onClick={() => navigate(`/patients/${row.patient_id}`)}
              data-testid="caseload-row"
            >
              <Table.Td>
                {row.has_critical_alert && '🚨 '}
                {row.client_label ?? translate('Client')}{' '}
                {row.never_assessed && (
                  <Badge size="xs" variant="light" color="gray">
                    {translate('Never assessed')}
                  </Badge>
                )}
              </Table.Td>
              <Table.Td>
                {row.phq9_latest === null ? (
                  '—'
                ) : (
                  <Badge color={row.phq9_color ?? 'gray'} autoContrast>{`${row.phq9_latest} · ${row.phq9_severity ?? ''}`}</Badge>
                )}
              </Table.Td>
              <Table.Td>
                {row.gad7_latest === null ? (
                  '—'
                ) : (
                  <Badge color={row.gad7_color ?? 'gray'} autoContrast>{`${row.gad7_latest} · ${row.gad7_severity ?? ''}`}</Badge>
                )}
              </Table.Td>
              <Table.Td fw={(row.days_since_assessment ?? 0) > 30 ? 700 : undefined}>
                {row.days_since_assessment === null ? '—' : translate('{n}d ago', { n: row.days_since_assessment })}
              </Table.Td>
              <Table.Td>
                <Badge color={alert === 'CRITICAL' ? 'red' : alert === 'Overdue' ? 'orange' : 'teal'} variant="light">
                  {translate(alert)}
                </Badge>
              </Table.Td>
            </Table.Tr>
          );
        })}
      </Table.Tbody>
    </Table>
  );
}

/** "Outcome Tracking": the caseload's measures, alerts and each client's progress. */
export default function Outcomes() {
  const [params, setParams] = useSearchParams();
  const queryClient = useQueryClient();
  const alerts = useQuery({ queryKey: outcomeKeys.alerts, queryFn: fetchAlerts });
  const requested = params.get('tab');
  const [tab, setTab] = useState<Tab>(() =>
    TABS.includes(requested as Tab) ? (requested as Tab) : params.get('patient') ? 'client' : 'overview',
  );
  const [patientId, setPatientId] = useState<number | null>(() => (params.get('patient') ? Number(params.get('patient')) : null));
  // A link that names a tab or a client while the page is open (an alert, the assistant) is followed.
  const linkedPatient = params.get('patient');
  useEffect(() => {
    if (linkedPatient) setPatientId(Number(linkedPatient));
  }, [linkedPatient]);
  useEffect(() => {
    if (TABS.includes(requested as Tab)) setTab(requested as Tab);
    else if (linkedPatient) setTab('client');
  }, [requested, linkedPatient]);
  const [filter, setFilter] = useState<AlertFilter>('all');
  const [administerFirst, setAdministerFirst] = useState(false);
  const navigate = useNavigate();
  useEffect(() => {
    if (tab === 'overview') void queryClient.invalidateQueries({ queryKey: ['outcomes'] });
    if (tab === 'caseload') void queryClient.invalidateQueries({ queryKey: outcomeKeys.caseload });
  }, [tab, queryClient]);
  const unread = (alerts.data ?? []).filter((a) => !a.is_read);
  const critical = unread.filter((a) => a.severity === 'CRITICAL').length;
  const change = (next: Tab) => {
    setAdministerFirst(false);
    setTab(next);
    setParams((current) => {
      const updated = new URLSearchParams(current);
      updated.set('tab', next);
      return updated;
    });
  };
  return (
    <Stack p="md" gap="md">
      <Group justify="space-between">
        <Stack gap={0}>
          <Title order={2}>{translate('Outcome Tracking')}</Title>
          <Text c="dimmed" size="sm">
            PHQ-9 · GAD-7 · PCL-5 · C-SSRS · {translate('Clinical Progress')}
          </Text>
        </Stack>
        {critical > 0 && (
          <Badge color="red" size="lg">
            {translate('🚨 {n} Critical', { n: critical })}
          </Badge>
        )}
      </Group>
      <Tabs value={tab} onChange={(value) => value && change(value as Tab)} keepMounted={false}>
        <Tabs.List>
          <Tabs.Tab value="overview">{translate('Overview')}</Tabs.Tab>
          <Tabs.Tab value="alerts" rightSection={unread.length > 0 ? <Badge size="xs">{unread.length}</Badge> : null}>
            {translate('Alerts')}
          </Tabs.Tab>
          <Tabs.Tab value="client">{translate('Client Progress')}</Tabs.Tab>
          <Tabs.Tab value="practice">{translate('Practice Overview')}</Tabs.Tab>
          <Tabs.Tab value="caseload">{translate('Caseload Risk')}</Tabs.Tab>
        </Tabs.List>
        <Tabs.Panel value="overview" pt="md">
          <Overview
            openClient={(id) => {
              setPatientId(id);
              change('client');
            }}
          />
        </Tabs.Panel>
        <Tabs.Panel value="alerts" pt="md">
          <Alerts filter={filter} setFilter={setFilter} />
        </Tabs.Panel>
        <Tabs.Panel value="client" pt="md">
          <ClientProgressTab patientId={patientId} setPatientId={setPatientId} administerFirst={administerFirst} />
        </Tabs.Panel>
        <Tabs.Panel value="practice" pt="md">
          <Practice
            administer={(id) => {
              setPatientId(id);
              change('client');
              setAdministerFirst(true);
            }}
            showCritical={() => {
              setFilter('critical');
              change('alerts');
            }}
          />
        </Tabs.Panel>
        <Tabs.Panel value="caseload" pt="md">
          <Caseload />
        </Tabs.Panel>
      </Tabs>
      {tab === 'client' && patientId !== null && (
        <Button variant="subtle" w="fit-content" onClick={() => navigate(`/patients/${patientId}`)}>
          {translate('Open chart')}
        </Button>
      )}
    </Stack>
  );
}
