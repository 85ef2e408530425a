import { ActionIcon, Button, Checkbox, Group, Select, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { useState } from 'react';
import { phrase, translate } from '../../core/i18n';
import { ActionError, usePanelData } from './PanelCard';
import { PARTY_LABEL } from './records.logic';
import type { FormQuestion } from './api';

const QUESTION_TYPES: [string, string][] = [
  ['short_text', phrase('Short text')],
  ['long_text', phrase('Paragraph')],
  ['yesno', phrase('Yes / No')],
  ['select', phrase('Dropdown')],
  ['radio', phrase('Single choice')],
  ['checkbox', phrase('Multiple choice')],
  ['date', phrase('Date')],
  ['number', phrase('Number')],
  ['statement', phrase('Statement (read-only)')],
];
const WITH_OPTIONS = ['select', 'radio', 'checkbox'];

interface Draft extends Omit<FormQuestion, 'options'> {
  options: string;
}

interface Template {
  key: string;
  title: string;
  form_type: string;
  intro: string;
  fields: FormQuestion[];
}

const newQuestion = (): Draft => ({ id: `f${Date.now().toString(36)}`, label: '', type: 'short_text', required: false, options: '' });

/** Builds a form: type, title, intro, questions and who signs; or starts from a template. */
export function FormBuilder({
  patientId,
  onDone,
  onCancel,
}: {
  patientId: number;
  onDone: (body: Record<string, unknown>) => Promise<string | null>;
  onCancel: () => void;
}) {
  const templates = usePanelData<{ templates: Template[]; types: Record<string, string> }>(patientId, 'form-templates', '/form-templates');
  const [title, setTitle] = useState('');
  const [formType, setFormType] = useState('questionnaire');
  const [intro, setIntro] = useState('');
  const [questions, setQuestions] = useState<Draft[]>([newQuestion()]);
  const [parties, setParties] = useState<string[]>(['client']);
  const [sendNow, setSendNow] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const fromTemplate = (key: string | null) => {
    const template = templates.query.data?.templates.find((t) => t.key === key);
    if (!template) return;
    setTitle(template.title);
    setFormType(template.form_type);
    setIntro(template.intro);
    setQuestions(template.fields.map((q) => ({ ...q, options: (q.options ?? []).join(', ') })));
  };
  const change = (index: number, patch: Partial<Draft>) => setQuestions(questions.map((q, i) => (i === index ? { ...q, ...patch } : q)));
  const save = async () => {
    setBusy(true);
    const fields = questions
      .filter((q) => q.label.trim())
      .map((q) => ({
        ...q,
        required: q.type !== 'statement' && q.required,
        options: WITH_OPTIONS.includes(q.type) ? q.options : undefined,
      }));
    setError(await onDone({ title, form_type: formType, intro, fields, parties, assigned: sendNow }));
    setBusy(false);
  };

  return (
    <Stack gap="xs" data-testid="form-builder">
      <Group grow>
        <Select
          size="xs"
          label={translate('Start from a template')}
          placeholder={translate('Blank')}
          data={(templates.query.data?.templates ?? []).map((t) => ({ value: t.key, label: t.title }))}
          onChange={fromTemplate}
          clearable
        />
        <Select
          size="xs"
          label={translate('Type')}
          data={Object.entries(templates.query.data?.types ?? { questionnaire: 'Questionnaire' }).map(([value, label]) => ({
            value,
            label: translate(label),
          }))}
          value={formType}
          allowDeselect={false}
          onChange={(v) => setFormType(v ?? 'questionnaire')}
        />
      </Group>
      <TextInput label={translate('Title')} required value={title} onChange={(e) => setTitle(e.currentTarget.value)} />
      <Textarea label={translate('Intro text')} autosize minRows={1} value={intro} onChange={(e) => setIntro(e.currentTarget.value)} />
      <Text size="sm" fw={600}>
        {translate('Questions')}
      </Text>
      {questions.map((question, index) => (
        <Group key={question.id} gap="xs" align="flex-end" wrap="nowrap">
          <TextInput
            size="xs"
            style={{ flex: 2 }}
            aria-label={translate('Question')}
            placeholder={translate('Question')}
            value={question.label}
            onChange={(e) => change(index, { label: e.currentTarget.value })}
          />
          <Select
            size="xs"
            style={{ flex: 1 }}
            aria-label={translate('Answer type')}
            data={QUESTION_TYPES.map(([value, label]) => ({ value, label: translate(label) }))}
            value={question.type}
            allowDeselect={false}
            onChange={(v) => change(index, { type: v ?? 'short_text' })}
          />
          {WITH_OPTIONS.includes(question.type) && (
            <TextInput
              size="xs"
              style={{ flex: 1 }}
              aria-label={translate('Choices, separated by commas')}
              placeholder={translate('Choices, separated by commas')}
              value={question.options}
              onChange={(e) => change(index, { options: e.currentTarget.value })}
            />
          )}
          {question.type !== 'statement' && (
            <Checkbox
              size="xs"
              label={translate('Required')}
              checked={question.required}
              onChange={(e) => change(index, { required: e.currentTarget.checked })}
            />
          )}
          <ActionIcon
            variant="subtle"
            color="red"
            aria-label={translate('Remove question')}
            onClick={() => setQuestions(questions.filter((_, i) => i !== index))}
          >
            ×
          </ActionIcon>
        </Group>
      ))}
      <Group>
        <Button size="compact-xs" variant="subtle" onClick={() => setQuestions([...questions, newQuestion()])}>
          {translate('+ Add question')}
        </Button>
      </Group>
      <Checkbox.Group label={translate('Who signs')} value={parties} onChange={setParties}>
        <Group gap="sm" mt={4}>
          {Object.entries(PARTY_LABEL).map(([value, label]) => (
            <Checkbox key={value} size="xs" value={value} label={translate(label)} />
          ))}
        </Group>
      </Checkbox.Group>
      <Checkbox
        size="xs"
        label={translate('Send to client portal now')}
        checked={sendNow}
        onChange={(e) => setSendNow(e.currentTarget.checked)}
      />
      <ActionError message={error} />
      <Group gap="xs">
        <Button size="xs" loading={busy} disabled={!title.trim() || parties.length === 0} onClick={() => void save()}>
          {translate('Save form')}
        </Button>
        <Button size="xs" variant="default" onClick={onCancel}>
          {translate('Cancel')}
        </Button>
      </Group>
    </Stack>
  );
}
