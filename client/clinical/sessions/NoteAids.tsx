import { Alert, Badge, Button, Group, Loader, Menu, Paper, Stack, Text } from '@mantine/core';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { failureText } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { Markdown } from '../../core/lib/Markdown';
import { ServiceText } from '../../core/ui/ServiceText';
import {
  analysisCard,
  CHECK_MARKS,
  checkSource,
  conversionTargets,
  convertedSections,
  flattenNote,
  severityOf,
  VERBOSITIES,
  type NoteCheckAnswer,
  type Verbosity,
} from './aids.logic';
import { checkNote, convertNote, fetchTranscripts, saveSideField, streamAnalysis, streamPlan } from './api';
import { flatColumns, formatLabel, fullNote, patientContext, type NoteFormat, type NoteMeta, type Sections } from './note.logic';
import type { SessionRecord } from './types';

const str = (value: unknown): string => (typeof value === 'string' ? value : '');

interface Streamed {
  text: string;
  busy: boolean;
  error: string | null;
}
const idle = (text = ''): Streamed => ({ text, busy: false, error: null });

export interface NoteNow {
  sections: Sections;
  format: NoteFormat;
  meta: NoteMeta;
  intake: boolean;
  caseType: string;
}

export type SideTab = 'analysis' | 'plan' | 'check' | 'enrich' | 'codes' | 'assessments';

interface Options {
  patientId: number;
  patient: Record<string, unknown> | null;
  record: SessionRecord | null;
  ready: boolean;
  workspace: Record<string, unknown>;
  /** The note as of the last keystroke. */
  now: () => NoteNow;
  setRecord: (record: SessionRecord) => void;
  replaceFormat: (format: NoteFormat, sections: Record<string, string>) => void;
  onError: (sentence: string | null) => void;
}

/**
 * The AI aids of one note: analysis, plan, the compliance check and conversion. An analysis or
 * plan of a saved note is stored at once; that of a new note goes with its first save.
 */
export function useNoteAids({ patientId, patient, record, ready, workspace, now, setRecord, replaceFormat, onError }: Options) {
  const [tab, setTab] = useState<SideTab>('codes');
  const [analysis, setAnalysis] = useState<Streamed>(idle);
  const [plan, setPlan] = useState<Streamed>(idle);
  const [check, setCheck] = useState<{ busy: boolean; error: string | null; answer: NoteCheckAnswer | null; source: string }>({
    busy: false,
    error: null,
    answer: null,
    source: '',
  });
  const [converting, setConverting] = useState(false);
  const recordRef = useRef(record);
  recordRef.current = record;

  // The stored analysis and plan fill the side tabs once, when the note has loaded.
  const filled = useRef(false);
  useEffect(() => {
    if (!ready || filled.current) return;
    filled.current = true;
    setAnalysis(idle(str(record?.ai_feedback)));
    setPlan(idle(str(record?.treatment_plan)));
    if (str(record?.ai_feedback).trim()) setTab('analysis');
  }, [ready, record]);

  const context = useCallback(() => patientContext(patient ?? {}), [patient]);

  const store = useCallback(
    async (field: 'ai_feedback' | 'treatment_plan', text: string, fallback: string) => {
      const current = recordRef.current;
      if (!current) return;
      const saved = await saveSideField(patientId, current.id, field, text, fallback);
      setRecord({ ...current, [field]: saved[field] ?? text });
    },
    [patientId, setRecord],
  );

  const runAnalysis = useCallback(async () => {
    const note = now();
    const flat = flatColumns(note.format, note.sections);
    setTab('analysis');
    setAnalysis((current) => ({ ...current, busy: true, error: null }));
    try {
      const text = await streamAnalysis(
        {
          patientContext: context(),
          noteFormat: note.intake ? 'INTAKE' : note.format,
          ...flat,
          patientId,
          caseType: note.caseType,
          members: note.meta.present_member_ids,
          therapeuticModality: note.meta.relational_modality,
        },
        (soFar) => setAnalysis({ text: soFar, busy: true, error: null }),
      );
      setAnalysis(idle(text));
      await store('ai_feedback', text, 'Analysis failed');
    } catch (error) {
      setAnalysis((current) => ({ ...current, busy: false, error: failureText(error, phrase('Analysis failed')) }));
    }
  }, [now, context, patientId, store]);

  const runPlan = useCallback(async () => {
    const note = now();
    const flat = flatColumns(note.format, note.sections);
    setPlan((current) => ({ ...current, busy: true, error: null }));
    try {
      const text = await streamPlan(
        {
          patientContext: context(),
          diagnoses: str(patient?.diagnoses).trim() || note.meta.icd10_codes.trim() || flat.assessment,
          sessionNotes: fullNote(note.format, note.sections) ?? '',
          goals: flat.plan,
        },
        (soFar) => setPlan({ text: soFar, busy: true, error: null }),
      );
      setPlan(idle(text));
      await store('treatment_plan', text, 'Plan generation failed');
    } catch (error) {
      setPlan((current) => ({ ...current, busy: false, error: failureText(error, phrase('Plan generation failed')) }));
    }
  }, [now, context, patient, store]);

  const runBoth = useCallback(async () => {
    await Promise.all([runAnalysis(), runPlan()]);
    setTab('analysis');
  }, [runAnalysis, runPlan]);

  const runCheck = useCallback(async () => {
    const note = now();
    setTab('check');
    const noteText = flattenNote(note.sections);
    if (!noteText) {
      setCheck({ busy: false, error: translate('Write or generate the note first, then check compliance.'), answer: null, source: '' });
      return;
    }
    setCheck((current) => ({ ...current, busy: true, error: null }));
    try {
      const current = recordRef.current;
      const transcripts = current ? await fetchTranscripts(patientId, current.id) : [];
      const source = checkSource(transcripts, current?.id ?? null, workspace);
      const answer = await checkNote({
        patientId,
        noteText,
        noteFormat: note.intake ? 'INTAKE' : note.format,
        cpt: note.meta.cpt_code,
        diagnoses: note.meta.icd10_codes.trim() || str(patient?.diagnoses),
        modality: note.meta.relational_modality || str(workspace.relationalModality),
        sourceText: source.text,
        sourceType: source.type,
        sections: note.sections,
        durationMinutes: note.meta.duration_minutes,
      });
      setCheck({ busy: false, error: null, answer, source: source.type });
    } catch (error) {
      setCheck({ busy: false, error: failureText(error, phrase('Compliance check failed')), answer: null, source: '' });
    }
  }, [now, patientId, workspace, patient]);

  const convert = useCallback(
    async (target: NoteFormat, verbosity: Verbosity) => {
      const note = now();
      setConverting(true);
      onError(null);
      try {
        const answer = await convertNote({
          sessionId: recordRef.current?.id ?? null,
          targetFormat: target,
          verbosity,
          sourceFormat: note.format,
          sections: note.sections,
        });
        const sections = convertedSections(target, answer);
        if (!sections) throw new Error(translate('The conversion came back empty.'));
        replaceFormat(target, sections);
      } catch (error) {
        onError(translate('Conversion failed: {message}', { message: failureText(error, phrase('Unknown error')) }));
      } finally {
        setConverting(false);
      }
    },
    [now, replaceFormat, onError],
  );

  // One object while nothing here changed, so typing does not redraw the side panel.
  return useMemo(
    () => ({ tab, setTab, analysis, plan, check, converting, runAnalysis, runPlan, runBoth, runCheck, convert }),
    [tab, analysis, plan, check, converting, runAnalysis, runPlan, runBoth, runCheck, convert],
  );
}

export type NoteAids = ReturnType<typeof useNoteAids>;

interface ButtonsProps {
  aids: NoteAids;
  locked: boolean;
  format: NoteFormat;
  onDictate: () => void;
}

/** The aid buttons under the note. A locked note keeps the read-only aids and loses the rest. */
export function AidButtons({ aids, locked, format, onDictate }: ButtonsProps) {
  const busy = aids.analysis.busy || aids.plan.busy;
  return (
    <Paper withBorder radius="md" p="sm" data-testid="note-aids">
      <Group gap="xs" justify="space-between">
        <Group gap="xs">
          <Button size="xs" variant="light" color="violet" onClick={() => void aids.runAnalysis()} loading={aids.analysis.busy}>
            {translate('Analysis only')}
          </Button>
          <Button size="xs" variant="light" color="cyan" onClick={() => void aids.runPlan()} loading={aids.plan.busy}>
            {translate('Treatment plan only')}
          </Button>
          <Button size="xs" color="violet" onClick={() => void aids.runBoth()} disabled={locked || busy}>
            {translate('Generate Analysis + Treatment Plan')}
          </Button>
        </Group>
        <Group gap="xs">
          <Button size="xs" variant="default" onClick={() => void aids.runCheck()} loading={aids.check.busy}>
            {translate('Check note & source')}
          </Button>
          {!locked && (
            <Button size="xs" variant="default" onClick={onDictate}>
              {translate('Dictate')}
            </Button>
          )}
          {!locked && (
            <Menu position="bottom-end" withinPortal shadow="md" width={260}>
              <Menu.Target>
                <Button size="xs" variant="default" loading={aids.converting} data-testid="convert-note">
                  {translate('Convert')}
                </Button>
              </Menu.Target>
              <Menu.Dropdown mah={420} style={{ overflowY: 'auto' }}>
                {conversionTargets(format).map((target) => (
                  <div key={target}>
                    <Menu.Label>{translate('To {format}', { format: formatLabel(target) })}</Menu.Label>
                    {VERBOSITIES.map((verbosity) => (
                      <Menu.Item
                        key={verbosity.value}
                        onClick={() => void aids.convert(target, verbosity.value)}
                        data-testid={`convert-${target}-${verbosity.value}`}
                      >
                        <Text size="sm">
                          {formatLabel(target)} · {translate(verbosity.label)}
                        </Text>
                        <Text size="xs" c="dimmed">
                          {translate(verbosity.description)}
                        </Text>
                      </Menu.Item>
                    ))}
                  </div>
                ))}
              </Menu.Dropdown>
            </Menu>
          )}
        </Group>
      </Group>
    </Paper>
  );
}

function StreamedPanel({ state, empty, testId }: { state: Streamed; empty: string; testId: string }) {
  return (
    <Stack gap="xs" data-testid={testId}>
      {state.error && (
        <Alert color="red" variant="light" role="alert">
          {state.error}
        </Alert>
      )}
      {state.busy && !state.text && (
        <Group gap="xs">
          <Loader size="xs" />
          <Text size="sm" c="dimmed">
            {translate('Writing...')}
          </Text>
        </Group>
      )}
      {state.text ? (
        <Markdown>{state.text}</Markdown>
      ) : (
        !state.busy &&
        !state.error && (
          <Text size="sm" c="dimmed">
            {translate(empty)}
          </Text>
        )
      )}
    </Stack>
  );
}

/** The analysis tab: the card's codes and snippet over the full text. */
export function AnalysisPanel({ state }: { state: Streamed }) {
  const found = !state.busy && state.text.trim() ? analysisCard(state.text) : null;
  // A short analysis is its own summary; the card would only repeat it.
  const card = found && (found.codes.length > 0 || found.snippet.length < state.text.trim().length * 0.8) ? found : null;
  return (
    <Stack gap="sm">
      {card && (
        <Paper withBorder radius="md" p="sm" bg="var(--mantine-color-violet-light)" data-testid="analysis-card">
          {card.codes.length > 0 && (
            <Group gap={4} mb={6}>
              {card.codes.map((code) => (
                <Badge key={code} size="sm" variant="light" color="violet">
                  <ServiceText>{code}</ServiceText>
                </Badge>
              ))}
            </Group>
          )}
          <Text size="sm">
            <ServiceText>{card.snippet}</ServiceText>
          </Text>
        </Paper>
      )}
      <StreamedPanel
        state={state}
        empty={phrase('No analysis yet. Use Analysis only to write one from this note.')}
        testId="analysis-text"
      />
    </Stack>
  );
}

export function PlanPanel({ state }: { state: Streamed }) {
  return <StreamedPanel state={state} empty={phrase('No treatment plan yet. Use Treatment plan only to draft one.')} testId="plan-text" />;
}

export function CheckPanel({ check }: { check: NoteAids['check'] }) {
  const answer = check.answer;
  return (
    <Stack gap="xs" data-testid="note-check">
      {check.busy && (
        <Group gap="xs">
          <Loader size="xs" />
          <Text size="sm" c="dimmed">
            {translate('Checking the note...')}
          </Text>
        </Group>
      )}
      {check.error && (
        <Alert color="red" variant="light" role="alert">
          {check.error}
        </Alert>
      )}
      {!check.busy && !check.error && !answer && (
        <Text size="sm" c="dimmed">
          {translate('Check note & source compares the note with documentation rules and its source.')}
        </Text>
      )}
      {answer && !check.busy && (
        <>
          {answer.summary && (
            <Text size="sm" fw={600}>
              <ServiceText>{answer.summary}</ServiceText>
            </Text>
          )}
          <Text size="xs" c="dimmed">
            {answer.grounding?.source_provided
              ? translate('Source compared: {source}', { source: answer.grounding.provenance?.type || check.source })
              : translate('No source was available to compare.')}
          </Text>
          <Stack gap={6}>
            {(answer.checks ?? []).map((item, i) => {
              const severity = severityOf(item.severity);
              const color = severity === 'fail' ? 'red' : severity === 'warn' ? 'yellow' : 'teal';
              return (
                <Group key={item.id ?? i} gap="xs" align="flex-start" wrap="nowrap" data-severity={severity}>
                  <Badge color={color} variant="light" size="sm" w={26} px={0} style={{ flexShrink: 0 }} aria-label={severity}>
                    {CHECK_MARKS[severity]}
                  </Badge>
                  <div>
                    <Text size="sm" fw={500}>
                      <ServiceText>{item.title}</ServiceText>
                    </Text>
                    {item.detail && (
                      <Text size="xs" c="dimmed">
                        <ServiceText>{item.detail}</ServiceText>
                      </Text>
                    )}
                  </div>
                </Group>
              );
            })}
          </Stack>
        </>
      )}
      <Text size="xs" c="dimmed" fs="italic">
        {translate('Review aid, not legal advice. The rule checks are deterministic; AI adds nuance when available.')}
      </Text>
    </Stack>
  );
}
