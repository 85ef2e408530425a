import { Alert, Button, Card, Group, Image, Loader, Modal, Stack, Text } from '@mantine/core';
import { useEffect, useState } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { fetchCanvasVersion } from './api';
import type { CanvasExporters } from './CanvasEditor';
import { type CanvasVersion, readEnvelope } from './envelope.logic';

/** A saved version opened as it was: drawn to a picture, never into the editor, so nothing changes by looking. */
function VersionPreview({
  patientId,
  version,
  exporters,
  onClose,
}: {
  patientId: number;
  version: CanvasVersion;
  exporters: CanvasExporters;
  onClose(): void;
}) {
  const [url, setUrl] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    let made: string | null = null;
    fetchCanvasVersion(patientId, version.id)
      .then(async ({ version: stored }) => {
        const scene = readEnvelope(stored.envelope);
        const svg = await exporters.svg(scene);
        made = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
        if (live) setUrl(made);
      })
      .catch(
        (error: unknown) =>
          live && setFailure(error instanceof Error && error.message ? error.message : translate('Could not load that version.')),
      );
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, [patientId, version.id, exporters]);
  return (
    <Modal opened onClose={onClose} size="xl" title={version.change_note || translate('Saved canvas')}>
      <Text size="sm" c="dimmed" mb="sm">
        {formatInstant(version.created_at)}
      </Text>
      {failure ? (
        <Alert color="red">{failure}</Alert>
      ) : url ? (
        <Image src={url} alt={translate('Saved canvas')} fit="contain" mah="70vh" />
      ) : (
        <Loader size="sm" />
      )}
    </Modal>
  );
}

export function CanvasVersions({
  patientId,
  versions,
  exporters,
}: {
  patientId: number;
  versions: CanvasVersion[];
  exporters: CanvasExporters | null;
}) {
  const [open, setOpen] = useState<CanvasVersion | null>(null);
  return (
    <Card withBorder padding="md" radius="md">
      <Text fw={700} mb="xs">
        {translate('Version history')}
      </Text>
      {versions.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('Save the canvas to create the first snapshot.')}
        </Text>
      ) : (
        <Stack gap={6} mah={560} style={{ overflowY: 'auto' }}>
          {versions.map((version) => (
            <Group key={version.id} justify="space-between" wrap="nowrap" gap="xs">
              <Stack gap={0} style={{ flex: 1, minWidth: 0 }}>
                <Text size="sm">{version.change_note || translate('Saved canvas')}</Text>
                <Text size="xs" c="dimmed">
                  {formatInstant(version.created_at)}
                </Text>
              </Stack>
              <Button size="compact-xs" variant="subtle" disabled={!exporters} onClick={() => setOpen(version)}>
                {translate('Open')}
              </Button>
            </Group>
          ))}
        </Stack>
      )}
      {open && exporters && <VersionPreview patientId={patientId} version={open} exporters={exporters} onClose={() => setOpen(null)} />}
    </Card>
  );
}
