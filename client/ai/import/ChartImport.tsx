import { useEffect, useMemo, useRef, useState } from 'react';
import { Alert, Badge, Button, Group, Paper, SegmentedControl, Stack, Text, Textarea, Title } from '@mantine/core';
import { useDebouncedValue } from '@mantine/hooks';
import { useMutation } from '@tanstack/react-query';
import { phrase, translate } from '../../core/i18n';
import { deidentifyText, preloadNameModel, suggestInitials } from '../deidentify';
import { buildFromPaste, importKeys, type ChartDraft } from './api';
import { canBuild, previewFor, type FullRun, type ScrubMode } from './preview.logic';

type ModelState = 'loading' | 'ready' | 'unavailable';

const EXPLANATIONS: Record<ScrubMode, string> = {
  scrubbed: phrase(
    'Names, dates, contacts, and other identifiers are removed in your browser (regex + a smart ML pass) before anything is sent to Nuvo. First scrub of a session downloads the ML model (~30 MB once).',
  ),
  exact: phrase('Identifiers are kept. Only choose this if your placement authorizes client PHI in Nuvo.'),
};

/**
 * Bringing a client in from pasted text. The pasted text lives only in this page's state: never in
 * the address, storage or a log. In scrubbed mode the preview is built once and is the very string
 * sent, so what the clinician checked is what leaves the machine.
 */
export function ChartImport() {
  const [mode, setMode] = useState<ScrubMode>('scrubbed');
  const [input, setInput] = useState('');
  const [model, setModel] = useState<ModelState>('loading');
  const [full, setFull] = useState<FullRun | null>(null);
  const [settled] = useDebouncedValue(input, 350);
  const generation = useRef(0);

  useEffect(() => {
    if (mode !== 'scrubbed') return;
    let live = true;
    void preloadNameModel().then((ready) => live && setModel(ready ? 'ready' : 'unavailable'));
    return () => {
      live = false;
    };
  }, [mode]);

  useEffect(() => {
    if (mode !== 'scrubbed' || model !== 'ready' || settled.trim() === '') return;
    const run = ++generation.current;
    void deidentifyText(settled).then((result) => {
      if (run === generation.current) setFull({ input: settled, result });
    });
  }, [mode, model, settled]);

  const preview = useMemo(() => previewFor(input, mode, full), [input, mode, full]);
  const build = useMutation<ChartDraft, Error, string>({
    mutationKey: [...importKeys.all, 'paste'],
    mutationFn: buildFromPaste,
  });
  const initials = mode === 'scrubbed' ? suggestInitials(input) : '';
  const heading = translate(
    preview.count === 1
      ? 'Preview after scrubbing - {count} identifier removed. This is what Nuvo receives:'
      : 'Preview after scrubbing - {count} identifiers removed. This is what Nuvo receives:',
    { count: preview.count },
  );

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

      <Paper withBorder radius="md" p="md">
        <Stack gap="sm">
          <SegmentedControl
            value={mode}
            onChange={(value) => setMode(value as ScrubMode)}
            data={[
              { value: 'scrubbed', label: translate('Scrub identifiers') },
              { value: 'exact', label: translate('Keep exact') },
            ]}
            aria-label={translate('Identifiers')}
          />
          <Text size="sm" c="dimmed">
            {translate(EXPLANATIONS[mode])}
          </Text>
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
          />
        </Stack>
      </Paper>

      {mode === 'scrubbed' && input.trim() !== '' && (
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

      {build.isError && (
        <Alert color="red" variant="light" title={translate('The chart was not built')}>
          {build.error.message}
        </Alert>
      )}
      {build.isSuccess && (
        <Alert color="teal" variant="light">
          {translate('The draft is ready. Reviewing it here is not available yet.')}
        </Alert>
      )}

      <Group justify="flex-end">
        <Button disabled={!canBuild(input)} loading={build.isPending} onClick={() => build.mutate(preview.text)}>
          {translate('Build chart with Nuvo')}
        </Button>
      </Group>
    </Stack>
  );
}

export default ChartImport;
