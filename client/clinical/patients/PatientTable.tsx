import { ActionIcon, Anchor, Avatar, Badge, Box, Checkbox, Group, Menu, Text } from '@mantine/core';
import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useRef, type CSSProperties } from 'react';
import { Link } from 'react-router';
import { phrase, translate } from '../../core/i18n';
import { formatDay } from '../../core/lib/dates';
import { plainDirection } from '../../core/lib/bidi';
import { displayName, initials } from '../../core/lib/displayName';
import { ServiceText } from '../../core/ui/ServiceText';
import { canDeletePermanently, isSample, measureChip, measureColor, rowStatus } from './patients.logic';
import type { PatientRow } from './types';
import { RiskChip } from '../risk';

export type RowAction = 'session' | 'edit' | 'archive' | 'restore' | 'delete';

interface PatientTableProps {
  rows: PatientRow[];
  selected: ReadonlySet<number>;
  onToggle(id: number): void;
  onToggleAll(): void;
  onAction(action: RowAction, row: PatientRow): void;
}

const COLUMNS = '40px minmax(220px, 2.4fr) 110px minmax(120px, 1fr) 90px 130px 48px';
const ROW_HEIGHT = 60;
/** Below this many rows every row is rendered; above it only the visible ones. */
export const VIRTUALIZE_FROM = 150;

const STATUS_COLOR = { Archived: 'gray', New: 'teal', Active: 'nuvo' } as const;
const STATUS_LABEL = { Archived: phrase('Archived'), New: phrase('New'), Active: phrase('Active') } as const;
const COLUMN_TITLES = [phrase('Client'), phrase('Status'), phrase('Latest measure'), phrase('Sessions'), phrase('Last session'), ''];

const rowStyle: CSSProperties = {
  display: 'grid',
  gridTemplateColumns: COLUMNS,
  alignItems: 'center',
  gap: 'var(--mantine-spacing-sm)',
  padding: '0 var(--mantine-spacing-md)',
  height: ROW_HEIGHT,
  borderBottom: '1px solid var(--nuvo-line-strong)',
};

const PatientRowView = memo(function PatientRowView({
  row,
  checked,
  onToggle,
  onAction,
  style,
}: {
  row: PatientRow;
  checked: boolean;
  onToggle(id: number): void;
  onAction(action: RowAction, row: PatientRow): void;
  style?: CSSProperties;
}) {
  const name = displayName(row, translate('Unnamed client'));
  const spoken = plainDirection(name);
  const status = rowStatus(row);
  const measure = measureChip(row.latest_measure);
  const unit = row.client_type === 'couple' || row.client_type === 'family' || row.client_type === 'group';
  return (
    <div role="row" style={{ ...rowStyle, ...style }} data-testid="patient-row">
      <div role="cell">
        <Checkbox aria-label={`${translate('Select')} ${spoken}`} checked={checked} onChange={() => onToggle(row.id)} />
      </div>
      <div role="cell" style={{ minWidth: 0 }}>
        <Group gap="sm" wrap="nowrap">
          <Avatar radius="xl" size="md" color="nuvo">
            {initials(spoken)}
          </Avatar>
          <Box style={{ minWidth: 0 }}>
            <Group gap={6} wrap="nowrap">
              <Anchor component={Link} to={`/patients/${row.id}`} fw={600} truncate="end" c="var(--nuvo-strong-text)">
                <ServiceText>{name}</ServiceText>
              </Anchor>
              {unit && (
                <Badge size="xs" variant="light" color="grape">
                  {translate(row.client_type === 'couple' ? 'Couple' : row.client_type === 'family' ? 'Family' : 'Group')}
                </Badge>
              )}
              {isSample(row) && (
                <Badge size="xs" variant="outline" color="yellow">
                  {translate('Sample')}
                </Badge>
              )}
            </Group>
            <Text size="xs" c="dimmed" truncate="end">
              <ServiceText>{row.client_id}</ServiceText>
            </Text>
          </Box>
        </Group>
      </div>
      <div role="cell">
        <Group gap={4} wrap="wrap">
          <Badge variant="light" color={STATUS_COLOR[status]}>
            {translate(STATUS_LABEL[status])}
          </Badge>
          {row.current_risk !== undefined && <RiskChip risk={row.current_risk} size="sm" />}
        </Group>
      </div>
      <div role="cell">
        {measure ? (
          <Badge variant="outline" color={measureColor(row.latest_measure)} tt="none">
            <ServiceText>{measure}</ServiceText>
          </Badge>
        ) : (
          <Text size="sm" c="dimmed">
            —
          </Text>
        )}
      </div>
      <div role="cell">
        <Text size="sm">{row.session_count ?? 0}</Text>
      </div>
      <div role="cell">
        <Text size="sm" c={row.last_session_date ? undefined : 'dimmed'}>
          {row.last_session_date ? formatDay(row.last_session_date) : translate('No sessions')}
        </Text>
      </div>
      <div role="cell">
        <Menu position="bottom-end" withinPortal>
          <Menu.Target>
            <ActionIcon variant="subtle" color="gray" aria-label={`${translate('Actions for')} ${spoken}`}>
              ⋯
            </ActionIcon>
          </Menu.Target>
          <Menu.Dropdown>
            <Menu.Item onClick={() => onAction('session', row)}>{translate('New session')}</Menu.Item>
            <Menu.Item onClick={() => onAction('edit', row)}>{translate('Edit')}</Menu.Item>
            {row.status === 'archived' ? (
              <Menu.Item onClick={() => onAction('restore', row)}>{translate('Restore')}</Menu.Item>
            ) : (
              <Menu.Item onClick={() => onAction('archive', row)}>{translate('Archive')}</Menu.Item>
            )}
            {canDeletePermanently(row) && (
              <>
                <Menu.Divider />
                <Menu.Item color="red" onClick={() => onAction('delete', row)}>
                  {translate('Delete permanently')}
                </Menu.Item>
              </>
            )}
          </Menu.Dropdown>
        </Menu>
      </div>
    </div>
  );
});

function VirtualRows({ rows, selected, onToggle, onAction }: Omit<PatientTableProps, 'onToggleAll'>) {
  const parentRef = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => parentRef.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 8,
  });
  return (
    <div ref={parentRef} role="rowgroup" style={{ height: 'min(70vh, 900px)', overflow: 'auto' }} data-testid="patient-rows">
      <div style={{ height: virtualizer.getTotalSize(), position: 'relative' }}>
        {virtualizer.getVirtualItems().map((item) => {
          const row = rows[item.index] as PatientRow;
          return (
            <PatientRowView
              key={row.id}
              row={row}
              checked={selected.has(row.id)}
              onToggle={onToggle}
              onAction={onAction}
              style={{ position: 'absolute', top: 0, left: 0, right: 0, transform: `translateY(${item.start}px)` }}
            />
          );
        })}
      </div>
    </div>
  );
}

// Memoised: a keystroke in the search box re-renders the page, not a table of thousands.
export const PatientTable = memo(function PatientTable({ rows, selected, onToggle, onToggleAll, onAction }: PatientTableProps) {
  const allSelected = rows.length > 0 && rows.every((row) => selected.has(row.id));
  const someSelected = !allSelected && rows.some((row) => selected.has(row.id));
  return (
    <Box
      role="table"
      aria-label={translate('Clients')}
      style={{
        border: '1px solid var(--nuvo-line-strong)',
        borderRadius: 'var(--mantine-radius-md)',
        overflowX: 'auto',
        overflowY: 'hidden',
      }}
    >
      {/* Narrower than its columns (a phone), the table scrolls sideways, so every column and row menu stays in reach. */}
      <div style={{ minWidth: 'min-content' }}>
        <div
          role="row"
          style={{ ...rowStyle, height: 44, background: 'light-dark(var(--mantine-color-gray-1), var(--mantine-color-dark-6))' }}
        >
          <div role="columnheader">
            <Checkbox aria-label={translate('Select all')} checked={allSelected} indeterminate={someSelected} onChange={onToggleAll} />
          </div>
          {COLUMN_TITLES.map((label, index) => (
            <Text key={index} role="columnheader" size="xs" fw={700} c="dimmed" tt="uppercase">
              {label ? translate(label) : ''}
            </Text>
          ))}
        </div>
        {rows.length >= VIRTUALIZE_FROM ? (
          <VirtualRows rows={rows} selected={selected} onToggle={onToggle} onAction={onAction} />
        ) : (
          <div role="rowgroup" data-testid="patient-rows">
            {rows.map((row) => (
              <PatientRowView key={row.id} row={row} checked={selected.has(row.id)} onToggle={onToggle} onAction={onAction} />
            ))}
          </div>
        )}
      </div>
    </Box>
  );
});
