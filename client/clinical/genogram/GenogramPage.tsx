import { Alert, Button, Card, Grid, Group, Stack, Text, TextInput, Tooltip, ActionIcon } from '@mantine/core';
import {
  IconArrowsMove,
  IconHierarchy,
  IconLayoutDistributeHorizontal,
  IconLine,
  IconNote,
  IconPlus,
  IconTrash,
  IconUserPlus,
  IconUserStar,
  IconUsersGroup,
  IconCircleDashed,
  IconUsers,
} from '@tabler/icons-react';
import { useRef, useState, type ReactNode } from 'react';
import { phrase, translate } from '../../core/i18n';
import { newId, readGenogramMap } from './map.logic';
import * as edit from './edits.logic';
import { autoArrange } from './layout.logic';
import { GenogramDrawing } from './GenogramDrawing';
import { Inspector } from './Inspector';
import { closestWith, MapCanvas, type DragTarget } from './MapCanvas';
import { MapHeader } from './MapHeader';
import { Legend, TitleSummary, Versions } from './MapSide';
import { AiPanel } from './AiPanel';
import { exportPdf, exportPng, exportSvg, mapFileName } from './exports';
import { clientNameOf, useMapRecord, useMapRoute, useMapWorkspace } from './useMapWorkspace';
import type { GenogramMap, MapRecord } from './types';
import type { MapClient } from './api';
import { legendOf } from './legend.logic';
import { MapActions } from './MapActions';

type Tool = 'select' | 'connect';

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

function EventsCard({ map, readOnly, onChange }: { map: GenogramMap; readOnly: boolean; onChange(events: GenogramMap['events']): void }) {
  return (
    <Card withBorder padding="md" radius="md">
      <Text fw={700} mb="xs">
        {translate('Life events')}
      </Text>
      <Stack gap={6}>
        {map.events.length === 0 && (
          <Text size="sm" c="dimmed">
            {translate('No life events yet.')}
          </Text>
        )}
        {map.events.map((event) => (
          <Group key={event.id} gap={6} wrap="nowrap">
            <TextInput
              w={70}
              aria-label={translate('Year')}
              placeholder={translate('Year')}
              value={event.year}
              readOnly={readOnly}
              onChange={(e) => onChange(map.events.map((x) => (x.id === event.id ? { ...x, year: e.currentTarget.value } : x)))}
            />
            <TextInput
              style={{ flex: 1 }}
              aria-label={translate('Event')}
              placeholder={translate('Event')}
              value={event.label}
              readOnly={readOnly}
              onChange={(e) => onChange(map.events.map((x) => (x.id === event.id ? { ...x, label: e.currentTarget.value } : x)))}
            />
            {!readOnly && (
              <ActionIcon
                variant="subtle"
                color="red"
                aria-label={translate('Remove event')}
                onClick={() => onChange(map.events.filter((x) => x.id !== event.id))}
              >
                <IconTrash size={14} />
              </ActionIcon>
            )}
          </Group>
        ))}
        {!readOnly && (
          <Button
            size="xs"
            variant="default"
            leftSection={<IconPlus size={14} />}
            w="fit-content"
            onClick={() => onChange([...map.events, { id: newId('event'), year: '', label: '', notes: '' }])}
          >
            {translate('Add event')}
          </Button>
        )}
      </Stack>
    </Card>
  );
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
  const ws = useMapWorkspace<GenogramMap>('genogram', patientId, record, readGenogramMap, name ? `${name} family map` : '');
  const map = ws.snapshot.map;
  const [selected, setSelected] = useState<string | null>(null);
  const [tool, setTool] = useState<Tool>('select');
  const [connectFrom, setConnectFrom] = useState<string | null>(null);
  const [message, setMessage] = useState<{ color: string; text: string } | null>(null);
  const [exporting, setExporting] = useState(false);
  const svgRef = useRef<SVGSVGElement | null>(null);
  const readOnly = phone;
  const standalone = patientId === null;

  const setMap = (next: GenogramMap) => ws.update({ map: next });
  const apply = (result: { map: GenogramMap; id: string } | null) => {
    if (!result) return;
    setMap(result.map);
    setSelected(result.id);
  };

  const select = (id: string | null) => {
    if (tool === 'connect' && id && map.people.some((p) => p.id === id)) {
      if (connectFrom && connectFrom !== id) {
        apply(edit.connect(map, connectFrom, id));
        setConnectFrom(null);
        setTool('select');
        return;
      }
      setConnectFrom(id);
    }
    setSelected(id);
  };

  const pick = (target: EventTarget): DragTarget | null => {
    const resize = closestWith(target, 'data-resize');
    const household = map.households.find((h) => h.id === resize);
    if (household) return { id: `resize:${household.id}`, x: household.width, y: household.height };
    const id = closestWith(target, 'data-person') ?? closestWith(target, 'data-annotation') ?? closestWith(target, 'data-household');
    const item = map.people.find((p) => p.id === id) ?? map.annotations.find((a) => a.id === id) ?? map.households.find((h) => h.id === id);
    return item ? { id: item.id, x: item.x, y: item.y } : null;
  };

  const move = (id: string, x: number, y: number) => {
    if (id.startsWith('resize:')) {
      const target = id.slice(7);
      setMap({
        ...map,
        households: map.households.map((h) => (h.id === target ? { ...h, width: Math.max(120, x), height: Math.max(100, y) } : h)),
      });
      return;
    }
    setMap({
      ...map,
      people: map.people.map((p) => (p.id === id ? { ...p, x, y } : p)),
      annotations: map.annotations.map((a) => (a.id === id ? { ...a, x, y } : a)),
      households: map.households.map((h) => (h.id === id ? { ...h, x, y } : h)),
    });
  };

  const save = async () => {
    const failure = await ws.save('Saved family map');
    setMessage(failure ? { color: 'red', text: failure } : { color: 'teal', text: translate('Family map saved.') });
  };

  const title = ws.snapshot.title.trim();
  const runExport = async (kind: 'svg' | 'png' | 'pdf') => {
    const svg = svgRef.current;
    if (!svg) return;
    setExporting(true);
    setSelected(null);
    try {
      const file = mapFileName(title, 'nuvo-family-map', kind);
      if (kind === 'svg') exportSvg(svg, file);
      else if (kind === 'png') await exportPng(svg, file);
      else
        await exportPdf(svg, file, {
          title: title || translate('Untitled family map'),
          clientName: name,
          summary: ws.snapshot.summary,
          legend: legendOf(map).map((l) => ({ color: l.color, label: translate(l.label) })),
        });
    } catch {
      setMessage({ color: 'red', text: translate('The export could not be made.') });
    } finally {
      setExporting(false);
    }
  };

  const childrenOf = (coupleId: string) => {
    const couple = map.relationships.find((r) => r.id === coupleId);
    if (!couple) return 0;
    return map.people.filter((p) =>
      [couple.from, couple.to].every((parent) =>
        map.relationships.some((r) => r.type === 'parent_child' && r.from === parent && r.to === p.id),
      ),
    ).length;
  };

  const selectedPerson = map.people.find((p) => p.id === selected)?.id ?? null;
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
              active={tool === 'select'}
              onClick={() => (setTool('select'), setConnectFrom(null))}
            />
            <ToolButton
              label={phrase('Connect two people')}
              icon={<IconLine size={18} />}
              active={tool === 'connect'}
              onClick={() => (setTool('connect'), setConnectFrom(null))}
            />
            <ToolButton
              label={phrase('Add identified client')}
              icon={<IconUserStar size={18} />}
              onClick={() => apply(edit.addPerson(map, true))}
            />
            <ToolButton label={phrase('Add person')} icon={<IconUserPlus size={18} />} onClick={() => apply(edit.addPerson(map))} />
            <ToolButton
              label={phrase('Add parent couple with child')}
              icon={<IconUsersGroup size={18} />}
              onClick={() => apply(edit.addParentCoupleWithChild(map))}
            />
            <ToolButton
              label={phrase('Add two parents above selected person')}
              icon={<IconUsers size={18} />}
              disabled={!selectedPerson}
              onClick={() => selectedPerson && apply(edit.addParentsAbove(map, selectedPerson))}
            />
            <ToolButton
              label={phrase('Add child below selected person')}
              icon={<IconHierarchy size={18} />}
              disabled={!selectedPerson}
              onClick={() => selectedPerson && apply(edit.addChildBelow(map, selectedPerson))}
            />
            <ToolButton
              label={phrase('Add note')}
              icon={<IconNote size={18} />}
              onClick={() => apply(edit.addNote(map, translate('Clinical note')))}
            />
            <ToolButton
              label={phrase('Encircle a household')}
              icon={<IconCircleDashed size={18} />}
              onClick={() => apply(edit.addHousehold(map, selectedPerson, translate('Household')))}
            />
            <ToolButton
              label={phrase('Arrange automatically')}
              icon={<IconLayoutDistributeHorizontal size={18} />}
              disabled={map.people.length === 0}
              onClick={() => setMap(autoArrange(map))}
            />
            <ToolButton
              label={phrase('Delete selected')}
              icon={<IconTrash size={18} />}
              disabled={!selected}
              onClick={() => selected && (setMap(edit.deleteItem(map, selected)), setSelected(null))}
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
          saveLabel={phrase('Save map')}
        />
      </Group>
      {tool === 'connect' && (
        <Text size="sm" c="dimmed">
          {translate(connectFrom ? 'Now choose a different second person.' : 'Choose the first person.')}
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
              onMove={move}
              onMoveEnd={() => undefined}
              title={title || translate('Untitled family map')}
            >
              <GenogramDrawing map={map} selected={selected} onSelect={select} />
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
              <Inspector
                map={map}
                selected={selected}
                actions={{
                  onPerson: (id, change) => setMap({ ...map, people: map.people.map((p) => (p.id === id ? { ...p, ...change } : p)) }),
                  onRelationship: (id, change) =>
                    setMap({ ...map, relationships: map.relationships.map((r) => (r.id === id ? { ...r, ...change } : r)) }),
                  onNote: (id, change) =>
                    setMap({ ...map, annotations: map.annotations.map((a) => (a.id === id ? { ...a, ...change } : a)) }),
                  onHousehold: (id, change) =>
                    setMap({ ...map, households: map.households.map((h) => (h.id === id ? { ...h, ...change } : h)) }),
                  onAddParents: (id) => apply(edit.addParentsAbove(map, id)),
                  onAddChild: (id) => apply(edit.addChildBelow(map, id)),
                  onAddChildToCouple: (id) => apply(edit.addChildToCouple(map, id, childrenOf(id))),
                }}
              />
            </Card>
          </Grid.Col>
        )}
        <Grid.Col span={{ base: 12, md: 6, lg: readOnly ? 4 : 3 }}>
          <Stack gap="md">
            <TitleSummary
              title={ws.snapshot.title}
              summary={ws.snapshot.summary}
              readOnly={readOnly}
              placeholder={phrase('Untitled family map')}
              onTitle={(value) => ws.update({ title: value })}
              onSummary={(value) => ws.update({ summary: value })}
            />
            <EventsCard map={map} readOnly={readOnly} onChange={(events) => setMap({ ...map, events })} />
          </Stack>
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 6, lg: readOnly ? 4 : 3 }}>
          <Stack gap="md">
            {!readOnly && (
              <AiPanel
                kind="genogram"
                patientId={patientId}
                currentMap={map}
                onApplyDraft={(draft) =>
                  ws.update({ map: readGenogramMap(draft.map), ...(draft.clinicalSummary ? { summary: draft.clinicalSummary } : {}) })
                }
                onApplyEdit={(next) => setMap(readGenogramMap(next))}
              />
            )}
            <Legend items={legendOf(map)} />
          </Stack>
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 6, lg: readOnly ? 4 : 3 }}>
          <Versions
            kind="genogram"
            patientId={patientId}
            versions={ws.versions}
            render={(stored) => {
              const version = readGenogramMap(stored);
              return (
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
                  <GenogramDrawing map={version} selected={null} onSelect={() => undefined} />
                </MapCanvas>
              );
            }}
          />
        </Grid.Col>
      </Grid>
    </Stack>
  );
}

/** The family map: for a client's chart (saved with versions) or standalone (export only). */
export default function GenogramPage() {
  const { patientId, phone } = useMapRoute();
  const { client, record } = useMapRecord('genogram', patientId);
  const name = clientNameOf(client.data);
  const failure = client.error ?? record.error;
  return (
    <Stack p="md" gap="md">
      <MapHeader
        patientId={patientId}
        clientName={name}
        tool={phrase('Genogram')}
        heading={phrase('Family Map')}
        standaloneNote={phrase('Standalone maps can be exported now. Choose a client from Apps when you want to save a map to a chart.')}
      />
      {patientId === null ? (
        <Workspace key="standalone" patientId={null} client={null} record={null} phone={phone} />
      ) : client.isPending || record.isPending ? (
        <Text c="dimmed">{translate('Loading…')}</Text>
      ) : failure ? (
        <Alert color="red">{failure.message || translate('Unable to load the family map.')}</Alert>
      ) : (
        <Workspace key={patientId} patientId={patientId} client={client.data ?? null} record={record.data ?? null} phone={phone} />
      )}
    </Stack>
  );
}
