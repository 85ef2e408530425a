import { Alert, Badge, Button, Card, Group, Loader, Modal, Select, SimpleGrid, Stack, Text } from '@mantine/core';
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { formatDay } from '../../core/lib/dates';
import { downloadBytes, safeFileName } from '../../core/lib/download';
import { buildTextPdf } from '../../core/lib/textPdf';
import { AdministerDialog, BUILTIN_IDS } from '../assessments';
import { fetchPatients, patientKeys } from '../patients';
import { fetchProgress, outcomeKeys } from './api';
import { chartRows } from './outcomes.logic';
import { MemberInstrumentSections } from './MemberOutcomes';
import { SupervisionNotes } from './SupervisionNotes';
import { PHQ_BANDS, ScoreChart } from './ScoreChart';
import type { TimelineEntry } from './types';
import { Tile, TREND_WORDS } from './outcomesShared';

/** One client's measures over time, with administering and the progress report. */
export function ClientProgressTab({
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
