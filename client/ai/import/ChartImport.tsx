import { failureText } from '../../core/api';
import { useEffect, useMemo, useRef, useState } from 'react';
import {
  ActionIcon,
  Alert,
  Badge,
  Button,
  FileButton,
  Group,
  Paper,
  SegmentedControl,
  SimpleGrid,
  Stack,
  Text,
  Textarea,
  Title,
} from '@mantine/core';
import { useDebouncedValue } from '@mantine/hooks';
import { IconX } from '@tabler/icons-react';
import { phrase, translate } from '../../core/i18n';
import { deidentifyText, preloadNameModel, suggestInitials } from '../deidentify';
import { aggregateDocuments, analyzeDocument, buildFromPaste, type Analysis } from './api';
import { addFiles, ACCEPTED, MAX_FILES, STATUS_LABELS, type ListedFile } from './documents.logic';
import { clientTypeOf, factsOf, initialChartName, initialConcerns, keyedScores, MAX_FACTS, type ChartDraft } from './draft.logic';
import { canBuild, passesShown, previewFor, type FullRun, type Passes, type ScrubMode } from './preview.logic';
import { readDocument } from './readDocument';
import { scrubbedForSending } from './scrub';
import { Review, type ReviewInput } from './Review';

type ModelState = 'loading' | 'ready' | 'unavailable';
type InputMode = 'paste' | 'upload';

const EXPLANATIONS: Record<ScrubMode | 'documents', string> = {
  scrubbed: phrase(
    'Names, places, organizations, dates, contacts, and other identifiers are removed in your browser before anything is sent to Nuvo: pattern rules first, then a name, place and organization finder, then the entity model where it is installed. The preview says which of these ran.',
  ),
  documents: phrase(
    "PDF, Word and text files are read in your browser, then identifiers are scrubbed from the extracted text in your browser (pattern rules, a name, place and organization finder, and the entity model where it is installed) before the chart is drafted. Photos are read on Nuvo's secure lane first.",
  ),
  exact: phrase('Identifiers are kept. Only choose this if your placement authorizes client PHI in Nuvo.'),
};

// Exactly the passes that made the previewed text, so the page never claims one that did not run.
const PASSES_RUN: Record<Passes, string> = {
  patterns: phrase('Passes run: pattern rules only.'),
  library: phrase('Passes run: pattern rules, then the name, place and organization finder.'),
  model: phrase('Passes run: pattern rules, the name, place and organization finder, then the entity model.'),
};

/**
 * Bringing a client in from another record system. Pasted text and document text live only in this
 * page's state: never in the address, storage or a log. In scrubbed mode the preview is built once
 * and is the very string sent, so what the clinician checked is what leaves the machine.
 */
export function ChartImport() {
  const [mode, setMode] = useState<ScrubMode>('scrubbed');
  const [inputMode, setInputMode] = useState<InputMode>('paste');
  const [input, setInput] = useState('');
  const [files, setFiles] = useState<ListedFile[]>([]);
  const [overLimit, setOverLimit] = useState(0);
  const [model, setModel] = useState<ModelState>('loading');
  const [full, setFull] = useState<FullRun | null>(null);
  const [settled] = useDebouncedValue(input, 350);
  const generation = useRef(0);
  const [building, setBuilding] = useState(false);
  const [progress, setProgress] = useState('');
  const [failure, setFailure] = useState<string | null>(null);
  const [review, setReview] = useState<ReviewInput | null>(null);

  useEffect(() => {
    if (mode !== 'scrubbed') return;
    let live = true;
    void preloadNameModel().then((ready) => live && setModel(ready ? 'ready' : 'unavailable'));
    return () => {
      live = false;
    };
  }, [mode]);

  useEffect(() => {
    // The entity library runs on every machine, the model only where it is installed: the run
    // does not wait for the model's state, and runs again when that state changes.
    if (mode !== 'scrubbed' || settled.trim() === '') return;
    const run = ++generation.current;
    void deidentifyText(settled).then((result) => {
      if (run === generation.current) setFull({ input: settled, result });
    });
  }, [mode, model, settled]);

  // Review and input are long pages of their own: each opens at its top.
  useEffect(() => {
    window.scrollTo({ top: 0 });
  }, [review]);

  const preview = useMemo(() => previewFor(input, mode, full), [input, mode, full]);
  const passes = passesShown(input, full);
  const initials = mode === 'scrubbed' ? suggestInitials(input) : '';
  const heading = translate(
    preview.count === 1
      ? 'Preview after scrubbing - {count} identifier removed. This is what Nuvo receives:'
      : 'Preview after scrubbing - {count} identifiers removed. This is what Nuvo receives:',
    { count: preview.count },
  );

  const openReview = (draft: ChartDraft, facts: string, documents: ReviewInput['documents'], scanned: ReviewInput['scanned'] = []) => {
    const fields = draft.fields ?? {};
    setReview({
      draft,
      scanned,
      mode,
      facts: facts.slice(0, MAX_FACTS),
      documents,
      scores: keyedScores(draft.assessments),
      values: {
        chartName: initialChartName(draft, mode),
        clientType: clientTypeOf(fields.caseType),
        concerns: initialConcerns(draft),
        fields,
        sections: draft.draftSections ?? {},
      },
    });
  };

  const buildPaste = async () => {
    // Exactly the previewed text: the clinician checked this string, and only this string leaves.
    // Before the entity pass has caught up with the last edit, the patterns alone are not enough
    // to send: the text goes through every pass first.
    const sent = mode === 'scrubbed' && passes === 'patterns' ? await scrubbedForSending(input) : preview.text;
    const draft = await buildFromPaste(sent);
    if (mode === 'scrubbed') draft.suggested_initials = initials;
    openReview(draft, draft.extractedText || sent, [{ name: draft.sourceName || 'pasted text', doc_type: 'paste' }]);
  };

  const mark = (index: number, patch: Partial<ListedFile>) =>
    setFiles((current) => current.map((entry, i) => (i === index ? { ...entry, ...patch } : entry)));

  const buildDocuments = async () => {
    const analyses: (Analysis & { name: string })[] = [];
    const raw: { name: string; text: string }[] = [];
    let failed = 0;
    let suggested = '';
    const scanned: { name: string; pages: number[] }[] = [];
    const total = files.length;
    for (const [index, entry] of files.entries()) {
      const name = entry.file.name;
      setProgress(translate('Reading {index} / {total}: {name}', { index: index + 1, total, name }));
      mark(index, { status: 'reading', error: undefined });
      let text: string;
      try {
        const read = await readDocument(entry.file);
        text = read.text;
        mark(index, { pagesWithoutText: read.pagesWithoutText });
        if (read.pagesWithoutText.length && read.text.trim()) scanned.push({ name, pages: read.pagesWithoutText });
        if (!text.trim()) {
          throw new Error(
            read.pagesWithoutText.length
              ? translate('No text found: every page looks like a scanned image. Paste or type its text instead.')
              : translate('No text found in this document.'),
          );
        }
      } catch (error) {
        failed += 1;
        mark(index, { status: 'failed', error: failureText(error, 'Nuvo could not read that document.') });
        continue;
      }
      if (mode === 'scrubbed') {
        if (!suggested) suggested = suggestInitials(text);
        text = await scrubbedForSending(text);
      }
      setProgress(translate('Analyzing {index} / {total}: {name}', { index: index + 1, total, name }));
      mark(index, { status: 'analyzing' });
      try {
        const analysis = await analyzeDocument(name, text);
        analyses.push({ ...analysis, name });
        mark(index, { status: 'analyzed', scores: analysis.assessments?.length ?? 0 });
      } catch {
        raw.push({ name, text });
        mark(index, { status: 'read' });
      }
    }
    if (analyses.length === 0 && raw.length === 0) {
      throw new Error(translate('None of the documents could be read. Check the per-file errors below and try different files.'));
    }
    setProgress(translate('Combining everything Nuvo learned into one chart draft...'));
    const draft = await aggregateDocuments(analyses, raw);
    if (failed > 0) draft.partial_failures = failed;
    if (mode === 'scrubbed') draft.suggested_initials = suggested;
    openReview(
      draft,
      factsOf(analyses, raw),
      [...analyses.map((a) => ({ name: a.name, doc_type: a.doc_type })), ...raw.map((r) => ({ name: r.name, doc_type: 'raw' }))],
      scanned,
    );
  };

  const build = async () => {
    setBuilding(true);
    setFailure(null);
    try {
      await (inputMode === 'paste' ? buildPaste() : buildDocuments());
    } catch (error) {
      setFailure(
        failureText(
          error,
          inputMode === 'paste' ? 'Nuvo could not read that. Try pasting a bit more.' : 'Nuvo could not aggregate the documents.',
        ),
      );
    } finally {
      setBuilding(false);
      setProgress('');
    }
  };

  const ready = inputMode === 'paste' ? canBuild(input) : files.length > 0;

  return (
    <Stack gap="md" maw={860} mx="auto" px="md" py="lg">
      <Stack gap={4}>
        <Title order={1} fz={24}>
          {translate('Bring a client in from your EHR')}
        </Title>
        <Text c="dimmed" size="sm">
          {translate('Paste what you copied from the other record system; Nuvo drafts the chart for you to review.')}
        </Text>
      </Stack>

      {review ? (
        <Review input={review} onBack={() => setReview(null)} />
      ) : (
        <>
          <Paper withBorder radius="md" p="md">
            <Stack gap="sm">
              <SimpleGrid cols={{ base: 1, sm: 2 }} spacing="sm">
                <SegmentedControl
                  value={inputMode}
                  onChange={(value) => setInputMode(value as InputMode)}
                  data={[
                    { value: 'paste', label: translate('Paste text') },
                    { value: 'upload', label: translate('Upload documents') },
                  ]}
                  aria-label={translate('Input')}
                  disabled={building}
                />
                <SegmentedControl
                  value={mode}
                  onChange={(value) => setMode(value as ScrubMode)}
                  data={[
                    { value: 'scrubbed', label: translate('Scrub identifiers') },
                    { value: 'exact', label: translate('Keep exact') },
                  ]}
                  aria-label={translate('Identifiers')}
                  disabled={building}
                />
              </SimpleGrid>
              <Text size="sm" c="dimmed">
                {translate(EXPLANATIONS[mode === 'scrubbed' && inputMode === 'upload' ? 'documents' : mode])}
              </Text>
              {inputMode === 'paste' ? (
                <Textarea
                  label={translate('Pasted text')}
                  placeholder={translate('Paste an intake summary, progress note, or client info copied from your EHR...')}
                  autosize
                  minRows={8}
                  maxRows={20}
                  value={input}
                  onChange={(event) => setInput(event.currentTarget.value)}
                  autoComplete="off"
                  spellCheck={false}
                  disabled={building}
                />
              ) : (
                <Documents
                  files={files}
                  overLimit={overLimit}
                  building={building}
                  onPick={(picked) => {
                    const result = addFiles(files, picked);
                    setFiles(result.list);
                    setOverLimit(result.overLimit);
                  }}
                  onRemove={(index) => {
                    setFiles(files.filter((_, i) => i !== index));
                    setOverLimit(0);
                  }}
                />
              )}
            </Stack>
          </Paper>

          {inputMode === 'paste' && mode === 'scrubbed' && input.trim() !== '' && (
            <Paper withBorder radius="md" p="md" aria-label={translate('Preview')}>
              <Stack gap="xs">
                <Group justify="space-between" align="flex-start" gap="xs">
                  <Text fw={600} size="sm">
                    {heading}
                  </Text>
                  {model === 'loading' && (
                    <Badge variant="light" color="blue">
                      {translate('Loading smart de-identification… (one-time download)')}
                    </Badge>
                  )}
                  {model === 'unavailable' && (
                    <Badge variant="light" color="gray">
                      {translate('basic scrub active')}
                    </Badge>
                  )}
                </Group>
                <Text size="xs" c="dimmed" data-testid="scrub-passes">
                  {translate(PASSES_RUN[passes])}
                </Text>
                <Text component="pre" size="sm" ff="monospace" style={{ whiteSpace: 'pre-wrap', margin: 0 }} data-testid="scrub-preview">
                  {preview.text}
                </Text>
                {initials && (
                  <Text size="sm" c="dimmed">
                    {translate('Suggested chart name: {initials}', { initials })}
                  </Text>
                )}
              </Stack>
            </Paper>
          )}

          {failure && (
            <Alert color="red" variant="light" title={translate('The chart was not built')}>
              {failure}
            </Alert>
          )}

          <Group justify="space-between">
            <Text size="sm" c="dimmed" aria-live="polite">
              {progress}
            </Text>
            <Button disabled={!ready} loading={building} onClick={() => void build()}>
              {translate('Build chart with Nuvo')}
            </Button>
          </Group>
        </>
      )}
    </Stack>
  );
}

interface DocumentsProps {
  files: ListedFile[];
  overLimit: number;
  building: boolean;
  onPick: (files: File[]) => void;
  onRemove: (index: number) => void;
}

function Documents({ files, overLimit, building, onPick, onRemove }: DocumentsProps) {
  return (
    <Stack gap="xs">
      <Group>
        <FileButton onChange={onPick} accept={ACCEPTED} multiple disabled={building || files.length >= MAX_FILES}>
          {(props) => (
            <Button variant="light" {...props}>
              {translate('Choose documents (up to 20)')}
            </Button>
          )}
        </FileButton>
        <Text size="xs" c="dimmed">
          {translate('PDF, Word (.docx), text or photos')}
        </Text>
      </Group>
      {overLimit > 0 && (
        <Alert color="yellow" variant="light">
          {translate('{n} more files were not added: at most 20 documents at a time.', { n: overLimit })}
        </Alert>
      )}
      {files.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('No documents chosen yet.')}
        </Text>
      ) : (
        <Stack gap={6} data-testid="document-list">
          {files.map((entry, index) => (
            <Paper key={`${entry.file.name}|${entry.file.size}`} withBorder radius="sm" px="sm" py={6}>
              <Group justify="space-between" wrap="nowrap" gap="xs">
                <Stack gap={0} style={{ minWidth: 0 }}>
                  <Text size="sm" truncate>
                    {entry.file.name}
                  </Text>
                  {entry.status === 'failed' && entry.error && (
                    <Text size="xs" c="red.4">
                      {entry.error}
                    </Text>
                  )}
                  {entry.status === 'analyzed' && (
                    <Text size="xs" c="dimmed">
                      {translate('{n} assessment score(s) found', { n: entry.scores ?? 0 })}
                    </Text>
                  )}
                  {entry.status !== 'failed' && (entry.pagesWithoutText?.length ?? 0) > 0 && (
                    <Text size="xs" c="yellow.4">
                      {translate('Scanned page(s) without text, not read: {pages}', {
                        pages: (entry.pagesWithoutText ?? []).join(', '),
                      })}
                    </Text>
                  )}
                </Stack>
                <Group gap={6} wrap="nowrap">
                  <Badge variant="light" color={entry.status === 'failed' ? 'red' : entry.status === 'queued' ? 'gray' : 'teal'}>
                    {translate(STATUS_LABELS[entry.status])}
                  </Badge>
                  <ActionIcon
                    variant="subtle"
                    color="gray"
                    aria-label={translate('Remove {name}', { name: entry.file.name })}
                    onClick={() => onRemove(index)}
                    disabled={building}
                  >
                    <IconX size={14} />
                  </ActionIcon>
                </Group>
              </Group>
            </Paper>
          ))}
        </Stack>
      )}
    </Stack>
  );
}

export default ChartImport;
