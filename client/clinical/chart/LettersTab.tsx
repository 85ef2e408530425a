import {
  Alert,
  Badge,
  Button,
  Card,
  Checkbox,
  Group,
  Loader,
  Paper,
  Select,
  SimpleGrid,
  Stack,
  Text,
  Textarea,
  TextInput,
  Title,
} from '@mantine/core';
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { plainDirection } from '../../core/lib/bidi';
import { copyText } from '../../core/lib/clipboard';
import { ServiceText } from '../../core/ui/ServiceText';
import { downloadBytes, downloadText } from '../../core/lib/download';
import { buildTextPdf } from '../../core/lib/textPdf';
import { chartKeys, fetchLetters, fetchLetterTemplates, generateLetter, updateLetter } from './api';
import { formatInstant } from '../../core/lib/dates';
import { letterFileName, letterPdf, missingRequired } from './chart.logic';
import type { Letter, LetterTemplate, LetterTemplateOption } from './types';

function OptionField({ option, value, onChange }: { option: LetterTemplateOption; value: unknown; onChange(value: unknown): void }) {
  const label = <ServiceText>{option.label}</ServiceText>;
  if (option.type === 'checkbox')
    return <Checkbox label={label} checked={value === true} onChange={(e) => onChange(e.currentTarget.checked)} />;
  if (option.type === 'select') {
    // A select's items are plain strings, so they lose their direction controls instead.
    const data = (option.options ?? []).map((o) =>
      typeof o === 'string' ? { value: o, label: plainDirection(o) } : { ...o, label: plainDirection(o.label) },
    );
    return (
      <Select
        label={label}
        required={option.required}
        data={data}
        value={typeof value === 'string' ? value : null}
        onChange={(v) => onChange(v ?? '')}
      />
    );
  }
  const common = { label, required: option.required, placeholder: option.placeholder, value: typeof value === 'string' ? value : '' };
  return option.type === 'textarea' ? (
    <Textarea {...common} autosize minRows={3} onChange={(e) => onChange(e.currentTarget.value)} />
  ) : (
    <TextInput {...common} onChange={(e) => onChange(e.currentTarget.value)} />
  );
}

function LetterReview({ initial, patientId, onDone }: { initial: Letter; patientId: number; onDone(): void }) {
  const queryClient = useQueryClient();
  const [letter, setLetter] = useState(initial);
  // A letter leaves the practice: the text reviewed here must be the text a reader sees, so hidden
  // direction controls (from a name or a template) are dropped before review.
  const [content, setContent] = useState(() => plainDirection(initial.content));
  const [info, setInfo] = useState<string | null>(null);
  const save = useMutation({
    mutationFn: (finalize: boolean) => updateLetter(letter, content, finalize),
    onSuccess: (saved, finalize) => {
      setLetter(saved);
      void queryClient.invalidateQueries({ queryKey: chartKeys.letters(patientId) });
      setInfo(translate(finalize ? 'Letter finalized.' : 'Draft saved.'));
    },
  });
  const finalized = letter.status === 'finalized';
  const [pdfBusy, setPdfBusy] = useState(false);
  async function downloadPdf() {
    setPdfBusy(true);
    try {
      const result = await buildTextPdf(letterPdf(letter, content));
      downloadBytes(letterFileName(letter, 'pdf'), result.bytes, 'application/pdf');
      setInfo(
        result.missingCharacters.length > 0
          ? translate('Some characters cannot be drawn in the PDF; the text download keeps every character.')
          : null,
      );
    } catch {
      setInfo(translate('The PDF could not be made. Download the text instead.'));
    } finally {
      setPdfBusy(false);
    }
  }
  return (
    <Card withBorder radius="md" padding="lg">
      <Stack gap="sm">
        <Group justify="space-between">
          <Title order={3} size="h5">
            {letter.title ? <ServiceText>{letter.title}</ServiceText> : translate('Letter')}
          </Title>
          <Badge variant="light" color={finalized ? 'teal' : 'gray'}>
            {translate(finalized ? 'Finalized' : 'Draft')}
          </Badge>
        </Group>
        <Textarea
          aria-label={translate('Letter text')}
          autosize
          minRows={10}
          value={content}
          readOnly={finalized}
          onChange={(e) => setContent(e.currentTarget.value)}
        />
        <Group gap="xs">
          <Button
            size="xs"
            variant="default"
            onClick={async () =>
              setInfo(translate((await copyText(content)) ? 'Copied.' : 'Copying is not allowed here; select the text instead.'))
            }
          >
            {translate('Copy')}
          </Button>
          <Button size="xs" variant="default" onClick={() => downloadText(letterFileName(letter), content)}>
            {translate('Download .txt')}
          </Button>
          <Button size="xs" variant="default" loading={pdfBusy} onClick={() => void downloadPdf()}>
            {translate('Download PDF')}
          </Button>
          {!finalized && (
            <>
              <Button size="xs" variant="light" loading={save.isPending && save.variables === false} onClick={() => save.mutate(false)}>
                {translate('Save draft')}
              </Button>
              <Button size="xs" loading={save.isPending && save.variables === true} onClick={() => save.mutate(true)}>
                {translate('Finalize')}
              </Button>
            </>
          )}
          <Button size="xs" variant="subtle" onClick={onDone}>
            {translate('Back to letters')}
          </Button>
        </Group>
        {save.error && (
          <Alert color="red" variant="light" role="alert">
            {save.error.message}
          </Alert>
        )}
        {info && !save.error && (
          <Text size="xs" c="teal" role="status">
            {info}
          </Text>
        )}
      </Stack>
    </Card>
  );
}

function SavedLetters({ patientId, onOpen }: { patientId: number; onOpen(letter: Letter): void }) {
  const saved = useQuery({ queryKey: chartKeys.letters(patientId), queryFn: () => fetchLetters(patientId), retry: false });
  return (
    <Stack gap="xs">
      <Title order={2} size="h4">
        {translate('Saved letters')}
      </Title>
      {saved.isPending && <Loader size="sm" aria-label={translate('Loading saved letters')} />}
      {saved.error && (
        <Alert color="red" variant="light" role="alert">
          {saved.error.message}
        </Alert>
      )}
      {saved.data?.length === 0 && (
        <Text size="sm" c="dimmed">
          {translate('No saved letters yet. Drafts and finalized letters appear here.')}
        </Text>
      )}
      {(saved.data ?? []).map((letter) => {
        const finalized = letter.status === 'finalized';
        return (
          <Paper key={letter.id} withBorder radius="md" p="sm" px="md" data-testid="saved-letter">
            <Group justify="space-between" wrap="nowrap">
              <div>
                <Text fw={600} size="sm">
                  {letter.title || translate('Letter')}
                </Text>
                <Text size="xs" c="dimmed">
                  {translate(finalized ? 'Finalized {date}' : 'Last saved {date}', {
                    date: formatInstant(letter.updated_at ?? letter.created_at),
                  })}
                </Text>
              </div>
              <Group gap="xs" wrap="nowrap">
                <Badge variant="light" color={finalized ? 'teal' : 'gray'}>
                  {translate(finalized ? 'Finalized' : 'Draft')}
                </Badge>
                <Button size="xs" variant="light" onClick={() => onOpen(letter)}>
                  {translate(finalized ? 'Open' : 'Continue')}
                </Button>
              </Group>
            </Group>
          </Paper>
        );
      })}
    </Stack>
  );
}

export function LettersTab({ patientId }: { patientId: number }) {
  const queryClient = useQueryClient();
  const templates = useQuery({ queryKey: chartKeys.letterTemplates, queryFn: fetchLetterTemplates, retry: false });
  const [chosen, setChosen] = useState<LetterTemplate | null>(null);
  const [values, setValues] = useState<Record<string, unknown>>({});
  const [missing, setMissing] = useState<string[]>([]);
  const [letter, setLetter] = useState<Letter | null>(null);
  const generate = useMutation({
    mutationFn: () => generateLetter(patientId, chosen?.id ?? '', values),
    onSuccess: (drafted) => {
      setLetter(drafted);
      void queryClient.invalidateQueries({ queryKey: chartKeys.letters(patientId) });
    },
  });

  const startOver = () => {
    setLetter(null);
    setChosen(null);
    setValues({});
  };
  if (letter) return <LetterReview key={letter.id} initial={letter} patientId={patientId} onDone={startOver} />;

  return (
    <Stack gap="md">
      <SavedLetters patientId={patientId} onOpen={setLetter} />
      <Title order={2} size="h4">
        {translate('Generate a letter')}
      </Title>
      {templates.isPending && <Loader size="sm" />}
      {templates.error && (
        <Alert color="red" variant="light" role="alert">
          {templates.error.message}
        </Alert>
      )}
      <SimpleGrid cols={{ base: 1, sm: 2, lg: 3 }} spacing="sm">
        {(templates.data ?? []).map((template) => (
          <Paper
            key={template.id}
            withBorder
            radius="md"
            p="md"
            style={{ cursor: 'pointer', borderColor: chosen?.id === template.id ? 'var(--mantine-color-nuvo-6)' : undefined }}
            onClick={() => {
              setChosen(template);
              setValues({});
              setMissing([]);
            }}
            role="button"
            aria-pressed={chosen?.id === template.id}
          >
            <Text fw={600}>
              <ServiceText>{template.name}</ServiceText>
            </Text>
            {template.description && (
              <Text size="sm" c="dimmed">
                <ServiceText>{template.description}</ServiceText>
              </Text>
            )}
          </Paper>
        ))}
      </SimpleGrid>
      {chosen && (
        <Card withBorder radius="md" padding="lg">
          <Stack gap="sm">
            {(chosen.options ?? []).map((option) => (
              <OptionField
                key={option.key}
                option={option}
                value={values[option.key]}
                onChange={(value) => setValues((v) => ({ ...v, [option.key]: value }))}
              />
            ))}
            {missing.length > 0 && (
              <Alert color="orange" variant="light" role="alert">
                {translate('Please fill:')} {missing.join(', ')}
              </Alert>
            )}
            {generate.error && (
              <Alert color="red" variant="light" role="alert">
                {generate.error.message}
              </Alert>
            )}
            {generate.isPending ? (
              <Group gap="sm">
                <Loader size="sm" />
                <div>
                  <Text fw={600}>{translate('Drafting your letter')}</Text>
                  <Text size="sm" c="dimmed">
                    {translate('Reading the chart and writing in your voice. ~15 seconds.')}
                  </Text>
                </div>
              </Group>
            ) : (
              <Group justify="flex-end">
                <Button
                  onClick={() => {
                    const empty = missingRequired(chosen.options ?? [], values);
                    setMissing(empty);
                    if (empty.length === 0) generate.mutate();
                  }}
                >
                  {translate('Generate')}
                </Button>
              </Group>
            )}
          </Stack>
        </Card>
      )}
    </Stack>
  );
}
