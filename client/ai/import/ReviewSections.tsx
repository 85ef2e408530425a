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
  Text,
  Textarea,
  TextInput,
} from '@mantine/core';
import { phrase, translate } from '../../core/i18n';
import { displayName } from '../../core/lib/displayName';
import { plainDirection } from '../../core/lib/bidi';
import { CLIENT_TYPES, clientTypeOf } from './draft.logic';
import type { ReviewState } from './useReview';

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

/** Where the draft goes: a new chart (named here) or a client already on the caseload. */
export function ReviewTarget({ r }: { r: ReviewState }) {
  const { input, phone, values, setValues, target, setTarget, setProblem, clients, chosen, setChosen, setUnticked } = r;
  return (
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
  );
}

/** The facts pulled from the record, each open to correction. */
export function ReviewFacts({ r }: { r: ReviewState }) {
  const { values, setField, riskMissing } = r;
  return (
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
  );
}

/** Whatever else the draft holds, folded away until wanted. */
export function ReviewExtras({ r }: { r: ReviewState }) {
  const { values, setValues, extras } = r;
  return (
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
                onChange={(event) => setValues({ ...values, sections: { ...values.sections, [section.key]: event.currentTarget.value } })}
              />
            ))}
          </Stack>
        </Accordion.Panel>
      </Accordion.Item>
    </Accordion>
  );
}

/** Questions about the draft; an answer may correct it, and says so. */
export function ReviewChat({ r }: { r: ReviewState }) {
  const { messages, question, setQuestion, chat } = r;
  return (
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
  );
}

/** For an existing chart: each addition, ticked to keep. */
export function ReviewChanges({ r }: { r: ReviewState }) {
  const { chart, changes, unticked, setUnticked } = r;
  return (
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
  );
}
