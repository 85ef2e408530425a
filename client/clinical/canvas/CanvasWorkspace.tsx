// First: the whiteboard reads its asset path once, when its module loads, which is after this page's.
import './assetPath';
import { Alert, Badge, Box, Button, Card, Grid, Group, Loader, Stack, Text, Tooltip } from '@mantine/core';
import { IconDeviceFloppy, IconDownload } from '@tabler/icons-react';
import { useQueryClient } from '@tanstack/react-query';
import { lazy, Suspense, useEffect, useMemo, useRef, useState } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { phrase, translate } from '../../core/i18n';
import { downloadBytes, downloadText } from '../../core/lib/download';
import { dropLocalCopy, localCopyKey, readLocalCopy, type LocalCopy } from '../../core/lib/localCopy';
import { formatInstant } from '../../core/lib/dates';
import { canvasKeys, type CanvasClient, fetchCanvas } from './api';
import type { CanvasEditorProps, CanvasExporters, CanvasScene } from './CanvasEditor';
import { TitleAndSummary } from './CanvasChrome';
import { CanvasVersions } from './CanvasVersions';
import { type CanvasRecord, exportFileName, readEnvelope, type SaveState } from './envelope.logic';
import { fingerprintOf, type SavedScene, useCanvasSaver } from './useCanvasSaver';

const CanvasEditor = lazy(() => import('./CanvasEditor'));

const STATE_LINE: Record<SaveState, { text: string; color?: string }> = {
  saving: { text: phrase('Saving…') },
  saved: { text: phrase('Saved'), color: 'teal' },
  failed: { text: phrase('Save failed — retry'), color: 'red' },
  dirty: { text: phrase('Unsaved changes'), color: 'orange' },
  idle: { text: phrase('All changes saved') },
};

const saveBlob = async (blob: Blob, fileName: string) =>
  downloadBytes(fileName, new Uint8Array(await blob.arrayBuffer()), blob.type || 'image/png');

interface Props {
  patientId: number | null;
  client: CanvasClient | null;
  record: CanvasRecord | null;
  loadError: string | null;
  phone: boolean;
}

export function CanvasWorkspace({ patientId, client, record, loadError, phone }: Props) {
  const { therapist } = useAuth();
  const queryClient = useQueryClient();
  const standalone = patientId === null;
  const localKey = standalone ? null : localCopyKey('canvas', therapist?.id, patientId);
  const initial = useMemo(() => readEnvelope(record?.envelope), [record]);
  const defaultTitle = client ? `${String(client.display_name || client.client_id || '')} canvas` : '';
  const [title, setTitle] = useState(() => (record?.title ?? '').trim() || (standalone ? '' : defaultTitle));
  const [summary, setSummary] = useState(() => record?.clinical_summary ?? '');
  const [versions, setVersions] = useState(() => (Array.isArray(record?.versions) ? record.versions : []));
  const [count, setCount] = useState(initial.elements.length);
  const [exporting, setExporting] = useState<'png' | 'svg' | null>(null);
  const [message, setMessage] = useState<string | null>(loadError);
  const [offered, setOffered] = useState<LocalCopy<SavedScene> | null>(null);
  const exportersRef = useRef<CanvasExporters | null>(null);
  const [exportReady, setExportReady] = useState(false);
  const apiRef = useRef<Parameters<CanvasEditorProps['onReady']>[0] | null>(null);
  const scene = useRef<SavedScene>({ ...initial, title, summary });

  const refreshVersions = () => {
    if (patientId === null) return;
    // Only the versions are taken: the drawing on screen is newer than any answer.
    void fetchCanvas(patientId)
      .then((fresh) => Array.isArray(fresh?.versions) && setVersions(fresh.versions))
      .catch(() => undefined);
    void queryClient.invalidateQueries({ queryKey: canvasKeys.record(patientId), refetchType: 'none' });
  };
  const { saver, state, error } = useCanvasSaver(patientId, localKey, refreshVersions);

  useEffect(() => {
    saver?.loaded(scene.current);
    if (!localKey) return;
    let live = true;
    void readLocalCopy<SavedScene>(localKey).then((copy) => {
      if (!live || !copy) return;
      if (fingerprintOf(copy.data) === fingerprintOf(scene.current)) void dropLocalCopy(localKey);
      else setOffered(copy);
    });
    return () => {
      live = false;
    };
    // Once per opened canvas: the record is fixed for this workspace (it is keyed by client).
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (error !== null || state === 'failed') setMessage(error || translate('Save failed'));
    else if (state === 'saved') setMessage(null);
  }, [state, error]);

  const changed = (next: Partial<SavedScene>) => {
    scene.current = { ...scene.current, ...next };
    setCount(scene.current.elements.length);
    saver?.change(scene.current);
  };

  const restore = () => {
    if (!offered) return;
    const copy = offered.data;
    setTitle(copy.title);
    setSummary(copy.summary);
    apiRef.current?.updateScene({ elements: copy.elements as never });
    changed({ ...copy });
    setOffered(null);
  };

  const discard = () => {
    if (localKey) void dropLocalCopy(localKey);
    setOffered(null);
  };

  const runExport = async (kind: 'png' | 'svg') => {
    const exporters = exportersRef.current;
    if (!exporters) return;
    setExporting(kind);
    const current: CanvasScene = scene.current;
    const name = exportFileName(client?.display_name, client?.client_id, kind);
    try {
      if (kind === 'png') await saveBlob(await exporters.png(current), name);
      else downloadText(name, await exporters.svg(current), 'image/svg+xml');
    } catch {
      setMessage(translate(kind === 'png' ? 'Could not export PNG.' : 'Could not export SVG.'));
    } finally {
      setExporting(null);
    }
  };

  const line = STATE_LINE[state];
  const readOnly = phone;
  return (
    <Stack gap="md">
      <TitleAndSummary
        title={title}
        summary={summary}
        readOnly={readOnly}
        onTitle={(value) => {
          setTitle(value);
          changed({ title: value });
        }}
        onSummary={(value) => {
          setSummary(value);
          changed({ summary: value });
        }}
      />
      {offered && (
        <Alert color="yellow" title={translate('Unsaved drawing found')}>
          <Text size="sm">
            {translate('A copy of this canvas that had not reached the service was kept on this device ({date}).', {
              date: formatInstant(new Date(offered.savedAt).toISOString()),
            })}
          </Text>
          <Group mt="xs">
            <Button size="xs" onClick={restore}>
              {translate('Restore it')}
            </Button>
            <Button size="xs" variant="default" onClick={discard}>
              {translate('Discard')}
            </Button>
          </Group>
        </Alert>
      )}
      {message && <Alert color="red">{message}</Alert>}
      <Group justify="space-between">
        <Group gap="sm">
          <Text size="sm" c="dimmed">
            {translate('{n} elements', { n: count })}
          </Text>
          {standalone ? (
            <Badge variant="light" color="gray">
              {translate('Standalone — not saved')}
            </Badge>
          ) : (
            <Text size="sm" c={line.color} data-testid="save-state">
              {translate(line.text)}
            </Text>
          )}
        </Group>
        <Group gap="xs">
          <Tooltip label={translate('Export the canvas as a PNG image.')}>
            <Button
              variant="default"
              leftSection={<IconDownload size={16} />}
              disabled={!exportReady || exporting !== null}
              onClick={() => void runExport('png')}
            >
              {exporting === 'png' ? translate('Exporting…') : translate('Export PNG')}
            </Button>
          </Tooltip>
          <Tooltip label={translate('Export the canvas as a vector SVG file.')}>
            <Button
              variant="default"
              leftSection={<IconDownload size={16} />}
              disabled={!exportReady || exporting !== null}
              onClick={() => void runExport('svg')}
            >
              {exporting === 'svg' ? translate('Exporting…') : translate('Export SVG')}
            </Button>
          </Tooltip>
          {!readOnly && (
            <Tooltip
              label={
                standalone
                  ? translate('Choose a client from Apps to save into a chart.')
                  : translate('Save the canvas and create a version snapshot.')
              }
            >
              <Button
                leftSection={<IconDeviceFloppy size={16} />}
                disabled={standalone || state === 'saving'}
                onClick={() => void saver?.saveNow('Saved clinical canvas')}
              >
                {translate('Save')}
              </Button>
            </Tooltip>
          )}
        </Group>
      </Group>
      <Grid gap="md">
        <Grid.Col span={{ base: 12, lg: standalone ? 12 : 9 }}>
          <Card withBorder padding={0} radius="md">
            <Box h="min(75vh, 760px)" data-testid="canvas-editor">
              <Suspense
                fallback={
                  <Group p="md" gap="xs">
                    <Loader size="sm" />
                    <Text size="sm">{translate('Loading canvas editor…')}</Text>
                  </Group>
                }
              >
                <CanvasEditor
                  initial={initial}
                  readOnly={readOnly}
                  onReady={(api, exporters) => {
                    apiRef.current = api;
                    exportersRef.current = exporters;
                    setExportReady(true);
                  }}
                  onChange={(next) => changed(next)}
                />
              </Suspense>
            </Box>
          </Card>
        </Grid.Col>
        {!standalone && (
          <Grid.Col span={{ base: 12, lg: 3 }}>
            <CanvasVersions patientId={patientId} versions={versions} exporters={exportReady ? exportersRef.current : null} />
          </Grid.Col>
        )}
      </Grid>
      <Text size="xs" c="dimmed">
        {translate('The whiteboard runs inside Nuvo. Drawings are treated as PHI and are never sent to a third party.')}
      </Text>
    </Stack>
  );
}
