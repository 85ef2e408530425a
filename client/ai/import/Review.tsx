import { useMemo, useState } from 'react';
import {
  Accordion,
  Alert,
  Badge,
  Button,
  Checkbox,
  Group,
  Loader,
  Paper,
  SegmentedControl,
  Select,
  SimpleGrid,
  Stack,
  Table,
  Text,
  Textarea,
  TextInput,
  Title,
} from '@mantine/core';
import { useMediaQuery } from '@mantine/hooks';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useNavigate } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { DateField } from '../../core/ui/CalendarFields';
import { displayName } from '../../core/lib/displayName';
import { plainDirection } from '../../core/lib/bidi';
import { ServiceText } from '../../core/ui/ServiceText';
import { fetchPatients, patientKeys } from '../../clinical/patients';
import { askReview, createChart, fetchChart, importKeys, importScores, updateChart } from './api';
import {
  applyUpdates,
  chartRecordFrom,
  CLIENT_TYPES,
  clientTypeOf,
  EXTRA_SECTIONS,
  importable,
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

/** Facts shown for correction; an empty one says plainly that the record did not give it. */
const EDITABLE: { key: string; label: string }[] = [
  { key: 'riskScreening', label: phrase('Risk screening') },
  { key: 'medications', label: phrase('Medications') },
  { key: 'diagnoses', label: phrase('Diagnoses') },
  { key: 'substanceUse', label: phrase('Substance use') },
  { key: 'mentalHealthHistory', label: phrase('Mental health history') },
  { key: 'medicalHistory', label: phrase('Medical history') },
  { key: 'treatmentGoal', label: phrase('Treatment goals') },
];

interface ChatMessage {
  role: 'user' | 'assistant';
  content: string;
  applied?: boolean;
}

type Saved = { id: number; scoresFailed: string | null };

/** The draft as the clinician checks and corrects it, then a new chart or facts added to one. */
export function Review({ input, onBack }: { input: ReviewInput; onBack: () => void }) {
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

  return (
    <Stack gap="md">
      <Group justify="space-between" align="flex-end">
        <Stack gap={2}>
          <Title order={2} fz={20}>
            {translate('Review the chart draft')}
          </Title>
          <Text size="sm" c="dimmed">
            {translate('Check and correct what Nuvo pulled in. Nothing is saved until you choose below.')}
          </Text>
        </Stack>
        <Button variant="default" onClick={onBack} disabled={save.isPending}>
          {translate('Back')}
        </Button>
      </Group>

      {failures > 0 && (
        <Alert color="yellow" variant="light">
          {translate(
            failures === 1
              ? '{n} document could not be read; the draft is built from the rest.'
              : '{n} documents could not be read; the draft is built from the rest.',
            { n: failures },
          )}
        </Alert>
      )}

      {(input.scanned ?? []).map((entry) => (
        <Alert key={entry.name} color="yellow" variant="light">
          {translate('{name}: scanned page(s) {pages} had no text and were not read.', {
            name: plainDirection(entry.name),
            pages: entry.pages.join(', '),
          })}
        </Alert>
      ))}

      <Paper withBorder radius="md" p="md">
        <Stack gap="sm">
          <SegmentedControl
            fullWidth
            orientation={phone ? 'vertical' : 'horizontal'}
            value={target}
            onChange={(value) => {
              setTarget(value as 'new' | 'existing');
              setProblem(null);
            }}
            data={[
              { value: 'new', label: translate('Create new chart') },
              { value: 'existing', label: translate('Add to existing client') },
            ]}
          />
          {target === 'new' ? (
            <>
              <TextInput
                label={translate('Chart name')}
                description={input.mode === 'scrubbed' ? translate('(identifiers were scrubbed - use initials or a code)') : undefined}
                placeholder={translate('e.g. Client M.G.')}
                value={values.chartName}
                onChange={(event) => setValues({ ...values, chartName: event.currentTarget.value })}
                autoComplete="off"
              />
              <Select
                label={translate('Client type')}
                data={CLIENT_TYPES.map((type) => ({ value: type.value, label: translate(type.label) }))}
                value={values.clientType}
                onChange={(value) => setValues({ ...values, clientType: clientTypeOf(value) })}
                allowDeselect={false}
              />
            </>
          ) : clients.isPending ? (
            <Group gap="xs">
              <Loader size="xs" />
              <Text size="sm" c="dimmed">
                {translate('Loading your caseload...')}
              </Text>
            </Group>
          ) : clients.isError ? (
            <Alert color="red" variant="light">
              {clients.error.message}
            </Alert>
          ) : (
            <Select
              label={translate('Choose a client')}
              placeholder={translate('Search your caseload')}
              searchable
              nothingFoundMessage={translate('No clients match.')}
              data={(clients.data ?? []).map((row) => ({
                value: String(row.id),
                label: plainDirection(displayName(row, translate('Unnamed client'))) + (row.is_sample ? translate(' (Sample)') : ''),
              }))}
              value={chosen}
              onChange={(value) => {
                setChosen(value);
                setUnticked(new Set());
              }}
            />
          )}
          <Textarea
            label={translate('Presenting concerns')}
            autosize
            minRows={2}
            maxRows={8}
            value={values.concerns}
            placeholder={translate('Not found in the record - type it in or leave it empty.')}
            onChange={(event) => setValues({ ...values, concerns: event.currentTarget.value })}
          />
        </Stack>
      </Paper>

      <Paper withBorder radius="md" p="md">
        <Stack gap="sm">
          <Group justify="space-between">
            <Text fw={600}>{translate('Facts from the record')}</Text>
            {riskMissing && (
              <Badge color="orange" variant="light">
                {translate('Risk: Not assessed')}
              </Badge>
            )}
          </Group>
          <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
            {EDITABLE.map(({ key, label }) => (
              <Textarea
                key={key}
                label={translate(label)}
                autosize
                minRows={2}
                maxRows={6}
                value={values.fields[key] ?? ''}
                placeholder={translate('Not found in the record')}
                onChange={(event) => setField(key, event.currentTarget.value)}
              />
            ))}
          </SimpleGrid>
        </Stack>
      </Paper>

      <Paper withBorder radius="md" p="md">
        <Stack gap="xs">
          <Text fw={600}>{translate('Assessment scores found')}</Text>
          {scores.length === 0 ? (
            <Text size="sm" c="dimmed">
              {translate('No assessment scores were found in the record. Nothing will be imported as scores.')}
            </Text>
          ) : (
            <Table.ScrollContainer minWidth={560}>
              <Table verticalSpacing="xs">
                <Table.Thead>
                  <Table.Tr>
                    <Table.Th>{translate('Import')}</Table.Th>
                    <Table.Th>{translate('Instrument')}</Table.Th>
                    <Table.Th>{translate('Score')}</Table.Th>
                    <Table.Th>{translate('Severity')}</Table.Th>
                    <Table.Th>{translate('Date given')}</Table.Th>
                  </Table.Tr>
                </Table.Thead>
                <Table.Tbody>
                  {scores.map((score) => {
                    const allowed = importable(score);
                    return (
                      <Table.Tr key={score.key}>
                        <Table.Td>
                          <Checkbox
                            aria-label={translate('Import {instrument}', { instrument: plainDirection(score.instrument) })}
                            checked={score.included && allowed}
                            disabled={!allowed}
                            onChange={(event) => setScore(score.key, { included: event.currentTarget.checked })}
                          />
                        </Table.Td>
                        <Table.Td>
                          <Text size="sm">
                            <ServiceText>{score.instrument}</ServiceText>
                          </Text>
                          {!score.supported && (
                            <Text size="xs" c="dimmed">
                              {translate('Not scored in Nuvo - kept in the facts only')}
                            </Text>
                          )}
                        </Table.Td>
                        <Table.Td>
                          {score.total_score === null
                            ? translate('Not stated')
                            : `${score.total_score}${score.max_score !== null ? ` / ${score.max_score}` : ''}`}
                        </Table.Td>
                        <Table.Td>
                          {score.severity_label
                            ? translate(score.severity_label)
                            : // Nuvo cannot band an instrument it does not score; the record gave no band either.
                              translate(score.supported ? 'Not assessed' : 'Not stated')}
                        </Table.Td>
                        <Table.Td>
                          <DateField
                            size="xs"
                            aria-label={translate('Date {instrument} was given', { instrument: plainDirection(score.instrument) })}
                            value={score.administered_at ?? ''}
                            onChange={(value) => setScore(score.key, { administered_at: value || null })}
                            error={
                              allowed && score.included && !score.administered_at
                                ? translate('Add the date it was given to import it')
                                : undefined
                            }
                          />
                        </Table.Td>
                      </Table.Tr>
                    );
                  })}
                </Table.Tbody>
              </Table>
            </Table.ScrollContainer>
          )}
        </Stack>
      </Paper>

      {extras.length > 0 && (
        <Accordion variant="contained" radius="md">
          <Accordion.Item value="extras">
            <Accordion.Control>{translate('What else Nuvo pulled in ({n})', { n: extras.length })}</Accordion.Control>
            <Accordion.Panel>
              <Stack gap="sm">
                {extras.map((section) => (
                  <Textarea
                    key={section.key}
                    label={translate(section.label)}
                    autosize
                    minRows={2}
                    maxRows={8}
                    value={values.sections[section.key] ?? ''}
                    onChange={(event) =>
                      setValues({ ...values, sections: { ...values.sections, [section.key]: event.currentTarget.value } })
                    }
                  />
                ))}
              </Stack>
            </Accordion.Panel>
          </Accordion.Item>
        </Accordion>
      )}

      <Paper withBorder radius="md" p="md">
        <Stack gap="xs">
          <Text fw={600}>{translate('Ask Nuvo about this draft')}</Text>
          {messages.length === 0 && (
            <Text size="sm" c="dimmed">
              {translate('Ask what the documents say, or correct the draft, e.g. "Medications: none".')}
            </Text>
          )}
          {messages.map((message, index) => (
            <Paper
              key={index}
              p="xs"
              radius="sm"
              bg={message.role === 'user' ? 'var(--nuvo-surface-raised)' : 'var(--nuvo-surface)'}
              data-testid="review-message"
            >
              <Text size="sm" style={{ whiteSpace: 'pre-wrap' }}>
                {message.content}
              </Text>
              {message.applied && (
                <Badge mt={4} size="xs" color="teal" variant="light">
                  {translate('Applied to the draft')}
                </Badge>
              )}
            </Paper>
          ))}
          <Group align="flex-end" gap="xs" wrap="nowrap">
            <TextInput
              flex={1}
              aria-label={translate('Ask about or correct the draft...')}
              placeholder={translate('Ask about or correct the draft...')}
              value={question}
              onChange={(event) => setQuestion(event.currentTarget.value)}
              onKeyDown={(event) => {
                if (event.key === 'Enter' && question.trim() && !chat.isPending) chat.mutate(question.trim());
              }}
              autoComplete="off"
            />
            <Button variant="light" onClick={() => chat.mutate(question.trim())} disabled={!question.trim()} loading={chat.isPending}>
              {translate('Ask')}
            </Button>
          </Group>
        </Stack>
      </Paper>

      {target === 'existing' && chartId !== null && (
        <Paper withBorder radius="md" p="md">
          <Stack gap="xs">
            <Text fw={600}>{translate('What will be added to this chart')}</Text>
            {chart.isPending ? (
              <Loader size="sm" />
            ) : chart.isError ? (
              <Alert color="red" variant="light">
                {chart.error.message}
              </Alert>
            ) : changes.length === 0 ? (
              <Text size="sm" c="dimmed">
                {translate('Everything in the draft is already on this chart.')}
              </Text>
            ) : (
              changes.map((change) => (
                <Paper key={change.key} withBorder p="xs" radius="sm">
                  <Checkbox
                    checked={!unticked.has(change.key)}
                    onChange={(event) => {
                      const next = new Set(unticked);
                      if (event.currentTarget.checked) next.delete(change.key);
                      else next.add(change.key);
                      setUnticked(next);
                    }}
                    label={`${translate(change.label)} · ${translate(change.kind === 'fill' ? 'fill in' : 'add below')}`}
                  />
                  {change.current && (
                    <Text size="xs" c="dimmed" mt={4} lineClamp={3}>
                      {translate('On the chart: {text}', { text: change.current })}
                    </Text>
                  )}
                  <Text size="sm" mt={4} style={{ whiteSpace: 'pre-wrap' }}>
                    {change.proposed}
                  </Text>
                </Paper>
              ))
            )}
          </Stack>
        </Paper>
      )}

      {(problem || save.isError) && (
        <Alert color="red" variant="light">
          {problem ?? save.error?.message}
        </Alert>
      )}
      {save.data?.scoresFailed && (
        <Alert color="yellow" variant="light" title={translate('The chart was saved, but its scores were not imported')}>
          <Stack gap="xs" align="flex-start">
            <Text size="sm">{save.data.scoresFailed}</Text>
            <Button size="xs" variant="light" onClick={() => void navigate(chartPath(save.data.id))}>
              {translate('Open the chart')}
            </Button>
          </Stack>
        </Alert>
      )}

      <Group justify="flex-end">
        <Button onClick={submit} loading={save.isPending} disabled={Boolean(save.data)}>
          {target === 'new' ? translate('Create chart') : translate('Add to chart')}
        </Button>
      </Group>
    </Stack>
  );
}
