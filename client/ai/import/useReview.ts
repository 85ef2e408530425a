import { useMemo, useState } from 'react';
import { useMediaQuery } from '@mantine/hooks';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router';
import { translate } from '../../core/i18n';
import { fetchPatients, patientKeys } from '../../clinical/patients';
import { askReview, createChart, fetchChart, importKeys, importScores, updateChart } from './api';
import {
  applyUpdates,
  chartRecordFrom,
  EXTRA_SECTIONS,
  mergeBody,
  proposedChanges,
  scoresToImport,
  type ChartDraft,
  type ReviewScore,
  type ReviewValues,
} from './draft.logic';
import type { ScrubMode } from './preview.logic';

export interface ReviewInput {
  draft: ChartDraft;
  values: ReviewValues;
  scores: ReviewScore[];
  facts: string;
  documents: { name: string; doc_type: string }[];
  mode: ScrubMode;
  /** Documents with pages that had no text (scans), so the clinician knows what the draft lacks. */
  scanned?: { name: string; pages: number[] }[];
}

interface ChatMessage {
  role: 'user' | 'assistant';
  content: string;
  applied?: boolean;
}

type Saved = { id: number; scoresFailed: string | null };

/** The review's state: the corrected draft and scores, where it goes, the questions asked, and saving. */
export function useReview(input: ReviewInput) {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const phone = useMediaQuery('(max-width: 48em)');
  const [values, setValues] = useState(input.values);
  const [scores, setScores] = useState(input.scores);
  const [target, setTarget] = useState<'new' | 'existing'>('new');
  const [chosen, setChosen] = useState<string | null>(null);
  const [unticked, setUnticked] = useState<ReadonlySet<string>>(new Set());
  const [problem, setProblem] = useState<string | null>(null);
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [question, setQuestion] = useState('');

  const clients = useQuery({
    queryKey: patientKeys.list('active', ''),
    queryFn: ({ signal }) => fetchPatients('active', '', signal),
    enabled: target === 'existing',
  });
  const chartId = chosen ? Number(chosen) : null;
  const chart = useQuery({
    queryKey: importKeys.chart(chartId ?? 0),
    queryFn: ({ signal }) => fetchChart(chartId ?? 0, signal),
    enabled: target === 'existing' && chartId !== null,
  });
  const record = useMemo(() => chartRecordFrom(values), [values]);
  const changes = useMemo(() => (chart.data ? proposedChanges(chart.data, record) : []), [chart.data, record]);
  const setField = (key: string, value: string) => setValues((current) => ({ ...current, fields: { ...current.fields, [key]: value } }));
  const setScore = (key: string, patch: Partial<ReviewScore>) =>
    setScores((current) => current.map((score) => (score.key === key ? { ...score, ...patch } : score)));

  const chartPath = (id: number) => (phone ? `/m/clients/${id}` : `/patients/${id}`);

  const save = useMutation<Saved, Error>({
    mutationFn: async () => {
      let id: number;
      if (target === 'existing') {
        if (!chartId || !chart.data) throw new Error(translate('Pick which client these documents belong to first.'));
        const ticked = new Set(changes.map((change) => change.key).filter((key) => !unticked.has(key)));
        const body = mergeBody(changes, ticked, new Date());
        if (Object.keys(body).length === 0) {
          throw new Error(translate('Nothing selected to add - everything is either unchecked or already on the chart.'));
        }
        await updateChart(chartId, body);
        id = chartId;
      } else {
        if (!values.chartName.trim()) throw new Error(translate('Give this chart a name first (initials or a code are fine).'));
        const created = await createChart(record);
        id = created.id;
      }
      const toImport = scoresToImport(scores);
      let scoresFailed: string | null = null;
      if (toImport.length) {
        try {
          await importScores(id, toImport);
        } catch (error) {
          scoresFailed = error instanceof Error ? error.message : translate('The scores could not be imported.');
        }
      }
      return { id, scoresFailed };
    },
    onSuccess: ({ id, scoresFailed }) => {
      void queryClient.invalidateQueries({ queryKey: patientKeys.all });
      // A chart saved without its scores stays on this page, so the clinician learns it and keeps the list.
      if (!scoresFailed) void navigate(chartPath(id));
    },
  });

  const chat = useMutation({
    mutationFn: (asked: string) =>
      askReview({
        question: asked,
        chartName: values.chartName,
        draft: { draftSections: values.sections, fields: values.fields },
        assessments: scores
          .filter((score) => score.included)
          .map(({ instrument, total_score, administered_at, severity_label, notes }) => ({
            instrument,
            total_score,
            administered_at,
            severity_label,
            notes: notes ?? '',
          })),
        documents: input.documents,
        facts: input.facts,
        messages: messages.slice(-8).map(({ role, content }) => ({ role, content })),
      }),
    onMutate: (asked) => {
      setMessages((current) => [...current, { role: 'user', content: asked }]);
      setQuestion('');
    },
    onSuccess: (answer) => {
      const result = applyUpdates(values, scores, answer.updates);
      setValues(result.values);
      setScores(result.scores);
      setMessages((current) => [...current, { role: 'assistant', content: answer.answer ?? '', applied: result.applied }]);
    },
    onError: (error) =>
      setMessages((current) => [...current, { role: 'assistant', content: error.message || translate('Nuvo could not answer that.') }]),
  });

  const extras = EXTRA_SECTIONS.filter((section) => values.sections[section.key]?.trim());
  const failures = input.draft.partial_failures ?? 0;
  const riskMissing = !values.fields.riskScreening?.trim() && !values.sections.riskAndSafety?.trim();

  const submit = () => {
    setProblem(null);
    if (target === 'existing' && !chartId) return setProblem(translate('Pick which client these documents belong to first.'));
    if (target === 'new' && !values.chartName.trim())
      return setProblem(translate('Give this chart a name first (initials or a code are fine).'));
    save.mutate();
  };

  return {
    input,
    phone,
    values,
    setValues,
    scores,
    target,
    setTarget,
    chosen,
    setChosen,
    unticked,
    setUnticked,
    problem,
    setProblem,
    messages,
    question,
    setQuestion,
    clients,
    chartId,
    chart,
    changes,
    setField,
    setScore,
    chartPath,
    save,
    chat,
    extras,
    failures,
    riskMissing,
    submit,
  };
}

export type ReviewState = ReturnType<typeof useReview>;
