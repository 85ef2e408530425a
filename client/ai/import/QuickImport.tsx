import { failureText } from '../../core/api';
import { useState } from 'react';
import {
  Alert,
  Anchor,
  Button,
  FileButton,
  Group,
  Loader,
  Modal,
  Paper,
  ScrollArea,
  SegmentedControl,
  Stack,
  Text,
  Textarea,
} from '@mantine/core';
import { IconFileImport } from '@tabler/icons-react';
import { Link, useNavigate } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { countIdentifiers, suggestInitials } from '../deidentify';
import { createChart, quickImport } from './api';
import { ACCEPTED, kindOf } from './documents.logic';
import { asJpegIfHeic } from '../../core/lib/heic';
import { canBuild, type ScrubMode } from './preview.logic';
import { isAudio, quickOutcome, type QuickAnswer } from './quick.logic';
import { readDocument } from './readDocument';
import { scrubbedForSending } from './scrub';

const ACCEPTED_HERE = `${ACCEPTED},.m4a,.mp3,.wav,.webm,audio/*`;
const NOT_CREATED = phrase('Intake was read, but the client chart could not be created.');

/** A document read on this device, with the text that goes in each mode. */
interface ReadText {
  raw: string;
  scrubbed: string;
  initials: string;
}

type Step =
  | { kind: 'reading' }
  | { kind: 'confirm'; text: ReadText | null }
  | { kind: 'typing' }
  | { kind: 'sending' }
  | { kind: 'creating'; answer: QuickAnswer }
  | { kind: 'failed'; message: string; text: ReadText | null }
  | { kind: 'not-created'; answer: QuickAnswer };

/**
 * One file straight to a chart from the phone. PDF, Word and text files are read here, so with
 * scrubbing chosen only the previewed text leaves the device; photos and recordings cannot be
 * scrubbed here and say so before they are sent.
 */
export function QuickImport() {
  const navigate = useNavigate();
  const [file, setFile] = useState<File | null>(null);
  const [step, setStep] = useState<Step>({ kind: 'reading' });
  const [mode, setMode] = useState<ScrubMode>('scrubbed');

  const close = () => setFile(null);

  const pick = async (picked: File | null) => {
    if (!picked) return;
    setFile(picked);
    setMode('scrubbed');
    if (isAudio(picked) || kindOf(picked) === 'photo') return setStep({ kind: 'confirm', text: null });
    setStep({ kind: 'reading' });
    try {
      const read = await readDocument(picked);
      if (!read.text.trim()) {
        throw new Error(
          read.pagesWithoutText.length
            ? translate('No text found: every page looks like a scanned image. Paste or type its text instead.')
            : translate('No text found in this document.'),
        );
      }
      setStep({ kind: 'confirm', text: await asText(read.text) });
    } catch (error) {
      setStep({ kind: 'failed', message: failureText(error, 'Nuvo could not read that document.'), text: null });
    }
  };

  const asText = async (raw: string): Promise<ReadText> => ({
    raw,
    scrubbed: await scrubbedForSending(raw),
    initials: suggestInitials(raw),
  });

  // When a photo's words cannot be read, they can still come in: typed here, then scrubbed like any document.
  const typed = async (raw: string) => setStep({ kind: 'confirm', text: await asText(raw) });

  const create = async (answer: QuickAnswer) => {
    setStep({ kind: 'creating', answer });
    const outcome = quickOutcome(answer, mode);
    if (outcome.kind === 'list') return void navigate('/m/clients');
    if (outcome.kind === 'open') return void navigate(`/m/clients/${outcome.id}`);
    try {
      const chart = await createChart(outcome.record);
      void navigate(`/m/clients/${chart.id}`);
    } catch {
      setStep({ kind: 'not-created', answer });
    }
  };

  const send = async (text: ReadText | null) => {
    if (!file) return;
    setStep({ kind: 'sending' });
    let answer: QuickAnswer | null;
    try {
      if (isAudio(file)) answer = await quickImport('audio', file);
      else if (text) {
        // The very string shown in the preview. A file name is often the client's name, and no
        // pattern can tell, so a scrubbed upload goes under a plain one.
        const sent = mode === 'scrubbed' ? text.scrubbed : text.raw;
        const name = mode === 'scrubbed' ? 'document.txt' : `${file.name.replace(/\.[^.]*$/, '')}.txt`;
        answer = await quickImport('document', new File([sent], name, { type: 'text/plain' }));
      } else answer = await quickImport('document', await asJpegIfHeic(file));
    } catch (error) {
      return setStep({ kind: 'failed', message: failureText(error, 'Import failed'), text });
    }
    if (answer && text && mode === 'scrubbed') answer.suggested_initials = text.initials;
    await create(answer ?? {});
  };

  return (
    <>
      <FileButton onChange={(picked) => void pick(picked)} accept={ACCEPTED_HERE}>
        {(props) => (
          <Button variant="light" leftSection={<IconFileImport size={16} />} {...props}>
            {translate('Import a file')}
          </Button>
        )}
      </FileButton>
      <Modal opened={file !== null} onClose={close} title={translate('Import a file')} centered size="lg">
        {file && (
          <Body
            file={file}
            step={step}
            mode={mode}
            onMode={setMode}
            onSend={send}
            onRetry={create}
            onType={() => setStep({ kind: 'typing' })}
            onTyped={typed}
            onClose={close}
          />
        )}
      </Modal>
    </>
  );
}

interface BodyProps {
  file: File;
  step: Step;
  mode: ScrubMode;
  onMode: (mode: ScrubMode) => void;
  onSend: (text: ReadText | null) => Promise<void>;
  onRetry: (answer: QuickAnswer) => Promise<void>;
  onType: () => void;
  onTyped: (text: string) => Promise<void>;
  onClose: () => void;
}

function Body({ file, step, mode, onMode, onSend, onRetry, onType, onTyped, onClose }: BodyProps) {
  const busy = step.kind === 'reading' || step.kind === 'sending' || step.kind === 'creating';
  if (busy) {
    const label =
      step.kind === 'reading'
        ? translate('Reading {name}...', { name: file.name })
        : step.kind === 'sending'
          ? translate('Nuvo is reading {name}...', { name: file.name })
          : translate('Creating the chart...');
    return (
      <Group gap="sm" py="md" aria-live="polite">
        <Loader size="sm" />
        <Text size="sm">{label}</Text>
      </Group>
    );
  }
  if (step.kind === 'typing') return <TypeIt name={file.name} onTyped={onTyped} onClose={onClose} />;
  if (step.kind === 'not-created') {
    return (
      <Stack gap="md">
        <Alert color="red" variant="light" role="alert">
          {translate(NOT_CREATED)}
        </Alert>
        <Group justify="flex-end">
          <Button variant="default" onClick={onClose}>
            {translate('Close')}
          </Button>
          <Button onClick={() => void onRetry(step.answer)}>{translate('Try again')}</Button>
        </Group>
      </Stack>
    );
  }
  const text = step.text;
  const sent = text ? (mode === 'scrubbed' ? text.scrubbed : text.raw) : '';
  const count = countIdentifiers(sent);
  return (
    <Stack gap="md">
      <Text size="sm" fw={600} style={{ overflowWrap: 'anywhere' }}>
        {file.name}
      </Text>
      {step.kind === 'failed' && (
        <Alert color="red" variant="light" role="alert">
          {step.message}
        </Alert>
      )}
      {text ? (
        <>
          <SegmentedControl
            value={mode}
            onChange={(value) => onMode(value as ScrubMode)}
            data={[
              { value: 'scrubbed', label: translate('Scrub identifiers') },
              { value: 'exact', label: translate('Keep exact') },
            ]}
            aria-label={translate('Identifiers')}
          />
          <Paper withBorder radius="md" p="sm">
            <Stack gap="xs">
              <Text size="sm" fw={600}>
                {mode === 'scrubbed'
                  ? translate(
                      count === 1
                        ? 'Preview after scrubbing - {count} identifier removed. This is what Nuvo receives:'
                        : 'Preview after scrubbing - {count} identifiers removed. This is what Nuvo receives:',
                      { count },
                    )
                  : translate('Identifiers are kept. Only choose this if your placement authorizes client PHI in Nuvo.')}
              </Text>
              <ScrollArea.Autosize mah={260}>
                <Text component="pre" size="sm" ff="monospace" style={{ whiteSpace: 'pre-wrap', margin: 0 }} data-testid="quick-preview">
                  {sent}
                </Text>
              </ScrollArea.Autosize>
            </Stack>
          </Paper>
          <Text size="xs" c="dimmed">
            {translate('Nuvo creates the chart straight from this file, without a review step.')}{' '}
            <Anchor component={Link} to="/m/paste" size="xs">
              {translate('Review it first instead')}
            </Anchor>
          </Text>
        </>
      ) : (
        step.kind === 'confirm' && (
          <Text size="sm" c="dimmed">
            {translate(
              isAudio(file)
                ? 'Recordings go to Nuvo as they are: identifiers in them cannot be scrubbed on this device. Nuvo transcribes it and creates the chart straight from it.'
                : 'Photos go to Nuvo as they are: identifiers in them cannot be scrubbed on this device. Nuvo reads it and creates the chart straight from it.',
            )}
          </Text>
        )
      )}
      <Group justify="flex-end">
        <Button variant="default" onClick={onClose}>
          {translate('Cancel')}
        </Button>
        {step.kind === 'failed' && !text && kindOf(file) === 'photo' && (
          <Button variant="light" onClick={onType}>
            {translate('Type what it says')}
          </Button>
        )}
        {(step.kind === 'confirm' || (step.kind === 'failed' && (text || isAudio(file) || kindOf(file) === 'photo'))) && (
          <Button onClick={() => void onSend(text)}>{translate(step.kind === 'failed' ? 'Try again' : 'Import and create chart')}</Button>
        )}
      </Group>
    </Stack>
  );
}

function TypeIt({ name, onTyped, onClose }: { name: string; onTyped: (text: string) => Promise<void>; onClose: () => void }) {
  const [text, setText] = useState('');
  return (
    <Stack gap="md">
      <Textarea
        label={translate('What {name} says', { name })}
        description={translate('Type or paste its text; you see what is sent before anything leaves this device.')}
        autosize
        minRows={6}
        maxRows={14}
        value={text}
        onChange={(event) => setText(event.currentTarget.value)}
        autoComplete="off"
        spellCheck={false}
      />
      <Group justify="flex-end">
        <Button variant="default" onClick={onClose}>
          {translate('Cancel')}
        </Button>
        <Button disabled={!canBuild(text)} onClick={() => void onTyped(text)}>
          {translate('Continue')}
        </Button>
      </Group>
    </Stack>
  );
}

export default QuickImport;
