import { Button, Card, Group, Modal, Stack, Text, Textarea, TextInput, Alert, Loader } from '@mantine/core';
import { useEffect, useState, type ReactNode } from 'react';
import { translate } from '../../core/i18n';
import { formatInstant } from '../../core/lib/dates';
import { fetchMapVersion, type MapKind } from './api';
import type { MapVersion } from './types';

/** Beside the map: its title and clinical summary, then whatever the tool adds, then its versions. */

export function TitleSummary({
  title,
  summary,
  readOnly,
  onTitle,
  onSummary,
  placeholder,
}: {
  title: string;
  summary: string;
  readOnly: boolean;
  onTitle(v: string): void;
  onSummary(v: string): void;
  placeholder: string;
}) {
  return (
    <Card withBorder padding="md" radius="md">
      <Stack gap="xs">
        <TextInput
          label={translate('Map title')}
          placeholder={translate(placeholder)}
          value={title}
          readOnly={readOnly}
          onChange={(e) => onTitle(e.currentTarget.value)}
        />
        <Textarea
          label={translate('Clinical summary')}
          autosize
          minRows={3}
          value={summary}
          readOnly={readOnly}
          onChange={(e) => onSummary(e.currentTarget.value)}
        />
      </Stack>
    </Card>
  );
}

function VersionModal({
  kind,
  patientId,
  version,
  render,
  onClose,
}: {
  kind: MapKind;
  patientId: number;
  version: MapVersion;
  render(map: unknown): ReactNode;
  onClose(): void;
}) {
  const [map, setMap] = useState<unknown>(undefined);
  const [failure, setFailure] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    fetchMapVersion(kind, patientId, version.id)
      .then((answer) => live && setMap(answer.version.map ?? null))
      .catch(
        (error: unknown) =>
          live && setFailure(error instanceof Error && error.message ? error.message : translate('Could not load that version.')),
      );
    return () => {
      live = false;
    };
  }, [kind, patientId, version.id]);
  return (
    <Modal opened onClose={onClose} size="xl" title={version.change_note || translate('Saved map')}>
      <Text size="sm" c="dimmed" mb="sm">
        {formatInstant(version.created_at)}
      </Text>
      {failure ? <Alert color="red">{failure}</Alert> : map === undefined ? <Loader size="sm" /> : render(map)}
    </Modal>
  );
}

export function Versions({
  kind,
  patientId,
  versions,
  render,
}: {
  kind: MapKind;
  patientId: number | null;
  versions: MapVersion[];
  render(map: unknown): ReactNode;
}) {
  const [open, setOpen] = useState<MapVersion | null>(null);
  return (
    <Card withBorder padding="md" radius="md">
      <Text fw={700} mb="xs">
        {translate('Version history')}
      </Text>
      {versions.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('Save the map to create the first snapshot.')}
        </Text>
      ) : (
        <Stack gap={6} mah={320} style={{ overflowY: 'auto' }}>
          {versions.map((version) => (
            <Group key={version.id} justify="space-between" wrap="nowrap">
              <Stack gap={0} style={{ flex: 1, minWidth: 0 }}>
                <Text size="sm">{version.change_note || translate('Saved map')}</Text>
                <Text size="xs" c="dimmed">
                  {formatInstant(version.created_at)}
                </Text>
              </Stack>
              <Button size="compact-xs" variant="subtle" onClick={() => setOpen(version)}>
                {translate('Open')}
              </Button>
            </Group>
          ))}
        </Stack>
      )}
      {open && patientId !== null && (
        <VersionModal kind={kind} patientId={patientId} version={open} render={render} onClose={() => setOpen(null)} />
      )}
    </Card>
  );
}

export function Legend({ items }: { items: { color: string; label: string; dash?: string }[] }) {
  return (
    <Card withBorder padding="md" radius="md">
      <Text fw={700} mb="xs">
        {translate('Legend')}
      </Text>
      {items.length === 0 ? (
        <Text size="sm" c="dimmed">
          {translate('Markers and line styles used on the map appear here.')}
        </Text>
      ) : (
        <Stack gap={4}>
          {items.map((item) => (
            <Group key={item.label} gap={8} wrap="nowrap">
              <svg width={28} height={10} aria-hidden>
                {item.dash === undefined ? (
                  <rect width={10} height={10} rx={2} fill={item.color} />
                ) : (
                  <line x1={0} x2={28} y1={5} y2={5} stroke={item.color} strokeWidth={3} strokeDasharray={item.dash || undefined} />
                )}
              </svg>
              <Text size="xs">{translate(item.label)}</Text>
            </Group>
          ))}
        </Stack>
      )}
    </Card>
  );
}
