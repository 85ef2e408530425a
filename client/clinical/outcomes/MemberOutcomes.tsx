import { Badge, Button, Card, Chip, Group, SimpleGrid, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { INSTRUMENTS, instrumentById, instrumentLabel, maxScore } from '../assessments';
import { memberChartRows, memberInstruments, memberTrendWord, toggleChip, type MemberProgress } from './outcomes.logic';
import type { MeasureProgress } from './types';
import { ScoreChart } from './ScoreChart';

const LINE_COLORS = ['indigo.6', 'teal.6', 'orange.6', 'grape.6', 'cyan.6', 'pink.6'];
const ORDER = INSTRUMENTS.map((instrument) => instrument.id);

/**
 * Chips that toggle on click and keep only themselves on double click. A double click also
 * fires two clicks first; isolating afterwards overrides whatever those did.
 */
function ChipRow({
  all,
  shown,
  onChange,
  label,
}: {
  all: string[];
  shown: string[];
  onChange: (next: string[]) => void;
  label: (name: string) => string;
}) {
  return (
    <Group gap="xs">
      {all.map((name) => (
        <Chip
          key={name}
          size="xs"
          checked={shown.includes(name)}
          onChange={() => onChange(toggleChip(shown, all, name))}
          onDoubleClick={() => onChange([name])}
        >
          {label(name)}
        </Chip>
      ))}
      {shown.length < all.length && (
        <Button size="compact-xs" variant="subtle" onClick={() => onChange(all)}>
          {translate('show all')}
        </Button>
      )}
    </Group>
  );
}

/** Where one member stands on one instrument: trend word (from two scores on), score and severity. */
export function MemberStanding({ measure }: { measure: MeasureProgress | undefined }) {
  if (!measure || measure.current === null)
    return (
      <Text size="sm" c="dimmed">
        {translate('Not assessed')}
      </Text>
    );
  return (
    <>
      {measure.count >= 2 && (
        <Text size="sm" c="dimmed">
          {translate(memberTrendWord(measure.trend))}
        </Text>
      )}
      <Text size="sm" fw={700}>
        {measure.current}
      </Text>
      {measure.severity && (
        <Badge size="sm" variant="light" color={measure.color ?? 'gray'}>
          {measure.severity}
        </Badge>
      )}
    </>
  );
}

/**
 * The members' lines on one instrument side by side, once there are two points to draw. Each
 * member keeps their colour whoever else is hidden.
 */
export function MemberComparisonChart({
  byMember,
  instrument,
  members,
  height = 200,
}: {
  byMember: MemberProgress;
  instrument: string;
  members: string[];
  height?: number;
}) {
  const all = Object.keys(byMember);
  const definition = instrumentById(instrument);
  const rows = memberChartRows(byMember, instrument, members);
  const points = rows.reduce((total, row) => total + members.filter((member) => typeof row[member] === 'number').length, 0);
  if (members.length === 0 || points < 2) return null;
  return (
    <ScoreChart
      data={rows}
      series={members.map((member, index) => ({
        name: member,
        label: member,
        color: LINE_COLORS[all.indexOf(member) % LINE_COLORS.length] ?? LINE_COLORS[index] ?? 'gray.6',
      }))}
      max={definition ? maxScore(definition) : Math.max(1, ...rows.flatMap((row) => members.map((m) => Number(row[m] ?? 0))))}
      bands={[]}
      height={height}
    />
  );
}

/** A couple's or family's measures per member: where each stands, and their lines side by side. */
export function MemberOutcomes({ byMember, charts }: { byMember: MemberProgress; charts: boolean }) {
  const members = Object.keys(byMember);
  const instruments = memberInstruments(byMember, ORDER);
  const [shownMembers, setShownMembers] = useState<string[] | null>(null);
  const [shownInstruments, setShownInstruments] = useState<string[] | null>(null);
  if (members.length === 0) return null;
  const memberList = shownMembers ?? members;
  const instrumentList = shownInstruments ?? instruments;
  return (
    <Stack gap="sm" data-testid="member-outcomes">
      <Text fw={600}>{translate('Member measures')}</Text>
      <Text size="xs" c="dimmed">
        {translate('Click to toggle. Double-click to isolate.')}
      </Text>
      <ChipRow all={members} shown={memberList} onChange={setShownMembers} label={(name) => name} />
      {instruments.length >= 2 && (
        <ChipRow
          all={instruments}
          shown={instrumentList}
          onChange={setShownInstruments}
          label={(id) => instrumentById(id)?.name ?? id.toUpperCase()}
        />
      )}
      {instruments
        .filter((id) => instrumentList.includes(id))
        .map((id) => (
          <Stack key={id} gap={6} data-testid={`member-instrument-${id}`}>
            <Text fw={500}>{instrumentLabel(id)}</Text>
            {memberList.map((member) => (
              <Group key={member} gap="xs" wrap="nowrap">
                <Text size="sm" fw={500} style={{ minWidth: '6rem', overflowWrap: 'anywhere' }}>
                  {member}
                </Text>
                <MemberStanding measure={byMember[member]?.[id]} />
              </Group>
            ))}
            {charts && <MemberComparisonChart byMember={byMember} instrument={id} members={memberList} />}
          </Stack>
        ))}
    </Stack>
  );
}

/**
 * One section per couple or family instrument, each member in a column of their own (three at
 * most across), with every member's line on one chart beneath.
 */
export function MemberInstrumentSections({ byMember }: { byMember: MemberProgress }) {
  const members = Object.keys(byMember);
  if (members.length === 0) return null;
  const columns = Math.min(3, members.length);
  return (
    <>
      {memberInstruments(byMember, ORDER).map((id) => (
        <Card key={id} withBorder data-testid={`member-section-${id}`}>
          <Text fw={600} mb="xs">
            {instrumentLabel(id)}
          </Text>
          <SimpleGrid cols={{ base: 1, sm: Math.min(2, columns), md: columns }} spacing="sm">
            {members.map((member) => {
              const measure = byMember[member]?.[id];
              return (
                <Card key={member} withBorder padding="sm" data-testid="member-column">
                  <Text fw={500} style={{ overflowWrap: 'anywhere' }}>
                    {member}
                  </Text>
                  <Group gap="xs" mt={4}>
                    <MemberStanding measure={measure} />
                  </Group>
                  {measure && measure.baseline !== null && measure.current !== null && measure.count >= 2 && (
                    <Text size="xs" c="dimmed" mt={4}>
                      {translate('Baseline → current')}: {measure.baseline} → {measure.current} ·{' '}
                      {translate('{n} assessments', { n: measure.count })}
                    </Text>
                  )}
                </Card>
              );
            })}
          </SimpleGrid>
          <MemberComparisonChart byMember={byMember} instrument={id} members={members} height={220} />
        </Card>
      ))}
    </>
  );
}
