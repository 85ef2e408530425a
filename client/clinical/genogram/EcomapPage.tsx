import { ActionIcon, Alert, Button, Card, Grid, Group, Select, Stack, Text, Textarea, TextInput, Tooltip } from '@mantine/core';
import {
  IconArrowsMove,
  IconBuildingCommunity,
  IconHeartHandshake,
  IconAlertTriangle,
  IconLine,
  IconNote,
  IconTrash,
  IconUserCircle,
  IconUsers,
} from '@tabler/icons-react';
import { useRef, useState, type ReactNode } from 'react';
import { phrase, translate } from '../../core/i18n';
import type { MapClient } from './api';
import * as edit from './edits.logic';
import { EcomapDrawing } from './EcomapDrawing';
import { exportPdf, exportPng, exportSvg, mapFileName } from './exports';
import { NoteForm } from './Inspector';
import { AiPanel } from './AiPanel';
import { closestWith, MapCanvas, type DragTarget } from './MapCanvas';
import { MapHeader } from './MapHeader';
import { Legend, TitleSummary, Versions } from './MapSide';
import { newId, readEcomapMap } from './map.logic';
import type { EcomapMap, MapRecord } from './types';
import { clientNameOf, useMapRecord, useMapRoute, useMapWorkspace } from './useMapWorkspace';
import { ECOMAP_CATEGORIES, ECOMAP_FLOWS, ECOMAP_QUALITIES } from './vocab';
import { MapActions } from './MapActions';

const options = (table: Record<string, string | { label: string }>) =>
  Object.entries(table).map(([value, v]) => ({ value, label: translate(typeof v === 'string' ? v : v.label) }));

function ToolButton({
  label,
  icon,
  onClick,
  active,
  disabled,
}: {
  label: string;
  icon: ReactNode;
  onClick(): void;
  active?: boolean;
  disabled?: boolean;
}) {
  return (
    <Tooltip label={translate(label)}>
      <ActionIcon size="lg" variant={active ? 'filled' : 'default'} aria-label={translate(label)} onClick={onClick} disabled={disabled}>
        {icon}
      </ActionIcon>
    </Tooltip>
  );
}

function EcomapInspector({ map, selected, onChange }: { map: EcomapMap; selected: string | null; onChange(map: EcomapMap): void }) {
  const node = map.nodes.find((n) => n.id === selected);
  if (node) {
    const set = (change: Partial<typeof node>) =>
      onChange({ ...map, nodes: map.nodes.map((n) => (n.id === node.id ? { ...n, ...change } : n)) });
    return (
      <Stack gap="xs" key={node.id}>
        <TextInput label={translate('Label')} value={node.label} onChange={(e) => set({ label: e.currentTarget.value })} />
        <Select
          label={translate('Category')}
          data={options(ECOMAP_CATEGORIES)}
          value={node.category}
          allowDeselect={false}
          onChange={(v) => v && set({ category: v })}
        />
        <Textarea
          label={translate('Notes')}
          autosize
          minRows={2}
          value={node.notes}
          onChange={(e) => set({ notes: e.currentTarget.value })}
        />
      </Stack>
    );
  }
  const connection = map.connections.find((c) => c.id === selected);
  if (connection) {
    const set = (change: Partial<typeof connection>) =>
      onChange({ ...map, connections: map.connections.map((c) => (c.id === connection.id ? { ...c, ...change } : c)) });
    return (
      <Stack gap="xs" key={connection.id}>
        <Select
          label={translate('Line quality')}
          data={options(ECOMAP_QUALITIES)}
          value={connection.quality}
          allowDeselect={false}
          onChange={(v) => v && set({ quality: v })}
        />
        <Select
          label={translate('Resource flow')}
          data={options(ECOMAP_FLOWS)}
          value={connection.flow}
          allowDeselect={false}
          onChange={(v) => v && set({ flow: v as typeof connection.flow })}
        />
        <TextInput label={translate('Label')} value={connection.label} onChange={(e) => set({ label: e.currentTarget.value })} />
        <Textarea
          label={translate('Notes')}
          autosize
          minRows={2}
          value={connection.notes}
          onChange={(e) => set({ notes: e.currentTarget.value })}
        />
      </Stack>
    );
  }
  const note = map.annotations.find((a) => a.id === selected);
  if (note)
    return (
      <NoteForm
        key={note.id}
        note={note}
        onChange={(change) => onChange({ ...map, annotations: map.annotations.map((a) => (a.id === note.id ? { ...a, ...change } : a)) })}
      />
    );
  return (
    <Text size="sm" c="dimmed">
      {translate('Select a system, line or note to edit it.')}
    </Text>
  );
}

function ecomapLegend(map: EcomapMap) {
  const categories = [...new Set(map.nodes.map((n) => n.category))].map((c) => ({
    color: ECOMAP_CATEGORIES[c]?.stroke ?? '#475569',
    label: ECOMAP_CATEGORIES[c]?.label ?? c,
  }));
  const qualities = [...new Set(map.connections.map((c) => c.quality))].map((q) => ({
    color: ECOMAP_QUALITIES[q]?.color ?? '#334155',
    label: ECOMAP_QUALITIES[q]?.label ?? q,
    dash: ECOMAP_QUALITIES[q]?.dash ?? '',
  }));
  return [...categories, ...qualities];
}

function Workspace({
  patientId,
  client,
  record,
  phone,
}: {
  patientId: number | null;
  client: MapClient | null;
  record: MapRecord | null;
  phone: boolean;
}) {
  const name = clientNameOf(client);
  const ws = useMapWorkspace<EcomapMap>('ecomap', patientId, record, readEcomapMap, name ? `${name} ecomap` : '');
  const map = ws.snapshot.map;
  const [selected, setSelected] = useState<string | null>(null);
  const [connecting, setConnecting] = useState<string | null | false>(false);
  const [message, setMessage] = useState<{ color: string; text: string } | null>(null);
  const [exporting, setExporting] = useState(false);
  const svgRef = useRef<SVGSVGElement | null>(null);
  const readOnly = phone;
  const standalone = patientId === null;
  const setMap = (next: EcomapMap) => ws.update({ map: next });
  const apply = (result: { map: EcomapMap; id: string } | null) => {
    if (!result) return;
    setMap(result.map);
    setSelected(result.id);
  };

  const select = (id: string | null) => {
    if (connecting !== false && id && map.nodes.some((n) => n.id === id)) {
      if (connecting && connecting !== id) {
        apply(edit.connectNodes(map, connecting, id));
        setConnecting(false);
        return;
      }
      setConnecting(id);
    }
    setSelected(id);
  };

  const pick = (target: EventTarget): DragTarget | null => {
    const id = closestWith(target, 'data-node') ?? closestWith(target, 'data-annotation');
    const item = map.nodes.find((n) => n.id === id) ?? map.annotations.find((a) => a.id === id);
    return item ? { id: item.id, x: item.x, y: item.y } : null;
  };

  const title = ws.snapshot.title.trim();
  const runExport = async (kind: 'svg' | 'png' | 'pdf') => {
    const svg = svgRef.current;
    if (!svg) return;
    setExporting(true);
    setSelected(null);
    try {
      const file = mapFileName(title, 'nuvo-ecomap', kind);
      if (kind === 'svg') exportSvg(svg, file);
      else if (kind === 'png') await exportPng(svg, file);
      else
        await exportPdf(svg, file, {
          title: title || translate('Untitled ecomap'),
          clientName: name,
          summary: ws.snapshot.summary,
          legend: ecomapLegend(map).map((l) => ({ color: l.color, label: translate(l.label) })),
        });
    } catch {
      setMessage({ color: 'red', text: translate('The export could not be made.') });
    } finally {
      setExporting(false);
    }
  };

  const save = async () => {
    const failure = await ws.save('Saved ecomap');
    setMessage(failure ? { color: 'red', text: failure } : { color: 'teal', text: translate('Ecomap saved.') });
  };

  return (
    <Stack gap="md">
      {ws.offered && (
        <Alert color="yellow" title={translate('Unsaved changes found')}>
          <Text size="sm">{translate('Changes to this map that were not saved were kept on this device. Restore them?')}</Text>
          <Group mt="xs">
            <Button size="xs" onClick={ws.restore}>
              {translate('Restore it')}
            </Button>
            <Button size="xs" variant="default" onClick={ws.discard}>
              {translate('Discard')}
            </Button>
          </Group>
        </Alert>
      )}
      {message && (
        <Alert color={message.color} withCloseButton onClose={() => setMessage(null)}>
          {message.text}
        </Alert>
      )}
      <Group justify="space-between">
        {!readOnly ? (
          <Group gap={4}>
            <ToolButton
              label={phrase('Select and move')}
              icon={<IconArrowsMove size={18} />}
              active={connecting === false}
              onClick={() => setConnecting(false)}
            />
            <ToolButton
              label={phrase('Connect two systems')}
              icon={<IconLine size={18} />}
              active={connecting !== false}
              onClick={() => setConnecting(null)}
            />
            <ToolButton
              label={phrase('Add center client/family')}
              icon={<IconUserCircle size={18} />}
              disabled={map.nodes.some((n) => n.kind === 'center')}
              onClick={() => apply(edit.addCenter(map, name))}
            />
            <ToolButton
              label={phrase('Add support/resource')}
              icon={<IconHeartHandshake size={18} />}
              onClick={() => apply(edit.addSystem(map, 'support'))}
            />
            <ToolButton
              label={phrase('Add stressor/risk')}
              icon={<IconAlertTriangle size={18} />}
              onClick={() => apply(edit.addSystem(map, 'risk'))}
            />
            <ToolButton
              label={phrase('Add service/system')}
              icon={<IconBuildingCommunity size={18} />}
              onClick={() => apply(edit.addSystem(map, 'service'))}
            />
            <ToolButton
              label={phrase('Add family/friend')}
              icon={<IconUsers size={18} />}
              onClick={() => apply(edit.addSystem(map, 'family'))}
            />
            <ToolButton
              label={phrase('Add note')}
              icon={<IconNote size={18} />}
              onClick={() => {
                const id = newId('annotation');
                apply({
                  map: { ...map, annotations: [...map.annotations, { id, text: translate('Clinical note'), x: 260, y: 170, width: 320 }] },
                  id,
                });
              }}
            />
            <ToolButton
              label={phrase('Delete selected')}
              icon={<IconTrash size={18} />}
              disabled={!selected}
              onClick={() => selected && (setMap(edit.deleteEcomapItem(map, selected)), setSelected(null))}
            />
          </Group>
        ) : (
          <Text size="sm" c="dimmed">
            {translate('Read-only on a phone: drag to pan, use the buttons to zoom.')}
          </Text>
        )}
        <MapActions
          exporting={exporting}
          onExport={(format) => void runExport(format)}
          readOnly={readOnly}
          standalone={standalone}
          saving={ws.saving}
          onSave={() => void save()}
          saveLabel={phrase('Save')}
        />
      </Group>
      {connecting !== false && (
        <Text size="sm" c="dimmed">
          {translate(connecting ? 'Now choose a different second system.' : 'Choose the first system.')}
        </Text>
      )}
      <Grid gap="md">
        <Grid.Col span={12}>
          <Card withBorder padding={0} radius="md" style={{ overflow: 'hidden' }}>
            <MapCanvas
              svgRef={svgRef}
              viewport={map.viewport}
              onViewport={(viewport) => setMap({ ...map, viewport })}
              readOnly={readOnly}
              pick={pick}
              onSelect={select}
              onMove={(id, x, y) =>
                setMap({
                  ...map,
                  nodes: map.nodes.map((n) => (n.id === id ? { ...n, x, y } : n)),
                  annotations: map.annotations.map((a) => (a.id === id ? { ...a, x, y } : a)),
                })
              }
              onMoveEnd={() => undefined}
              title={title || translate('Untitled ecomap')}
            >
              <EcomapDrawing map={map} selected={selected} onSelect={select} />
            </MapCanvas>
          </Card>
          {ws.dirty && !standalone && (
            <Text size="xs" c="orange" mt={4}>
              {translate('Unsaved changes')}
            </Text>
          )}
        </Grid.Col>
        {!readOnly && (
          <Grid.Col span={{ base: 12, md: 6, lg: 3 }}>
            <Card withBorder padding="md" radius="md">
              <Text fw={700} mb="xs">
                {translate('Inspector')}
              </Text>
              <EcomapInspector map={map} selected={selected} onChange={setMap} />
            </Card>
          </Grid.Col>
        )}
        <Grid.Col span={{ base: 12, md: 6, lg: readOnly ? 4 : 3 }}>
          <TitleSummary
            title={ws.snapshot.title}
            summary={ws.snapshot.summary}
            readOnly={readOnly}
            placeholder={phrase('Untitled ecomap')}
            onTitle={(v) => ws.update({ title: v })}
            onSummary={(v) => ws.update({ summary: v })}
          />
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 6, lg: readOnly ? 4 : 3 }}>
          <Stack gap="md">
            {!readOnly && (
              <AiPanel
                kind="ecomap"
                patientId={patientId}
                currentMap={map}
                onApplyDraft={(draft) =>
                  ws.update({ map: readEcomapMap(draft.map), ...(draft.clinicalSummary ? { summary: draft.clinicalSummary } : {}) })
                }
                onApplyEdit={(next) => setMap(readEcomapMap(next))}
              />
            )}
            <Legend items={ecomapLegend(map)} />
          </Stack>
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 6, lg: readOnly ? 4 : 3 }}>
          <Versions
            kind="ecomap"
            patientId={patientId}
            versions={ws.versions}
            render={(stored) => (
              <MapCanvas
                svgRef={null}
                viewport={{ x: 0, y: 0, scale: 1 }}
                onViewport={() => undefined}
                readOnly
                pick={() => null}
                onSelect={() => undefined}
                onMove={() => undefined}
                onMoveEnd={() => undefined}
                title={translate('Saved map')}
              >
                <EcomapDrawing map={readEcomapMap(stored)} selected={null} onSelect={() => undefined} />
              </MapCanvas>
            )}
          />
        </Grid.Col>
      </Grid>
    </Stack>
  );
}

/** The ecomap: for a client's chart (saved with versions) or standalone (export only). */
export default function EcomapPage() {
  const { patientId, phone } = useMapRoute();
  const { client, record } = useMapRecord('ecomap', patientId);
  const failure = client.error ?? record.error;
  return (
    <Stack p="md" gap="md">
      <MapHeader
        patientId={patientId}
        clientName={clientNameOf(client.data)}
        tool={phrase('Ecomap')}
        heading={phrase('Ecomap')}
        standaloneNote={phrase(
          'Standalone ecomaps can be exported now. Choose a client from Apps when you want to save an ecomap to a chart.',
        )}
      />
      {patientId === null ? (
        <Workspace key="standalone" patientId={null} client={null} record={null} phone={phone} />
      ) : client.isPending || record.isPending ? (
        <Text c="dimmed">{translate('Loading…')}</Text>
      ) : failure ? (
        <Alert color="red">{failure.message || translate('Unable to load the ecomap.')}</Alert>
      ) : (
        <Workspace key={patientId} patientId={patientId} client={client.data ?? null} record={record.data ?? null} phone={phone} />
      )}
    </Stack>
  );
}
