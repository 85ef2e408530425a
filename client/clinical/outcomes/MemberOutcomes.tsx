import { Badge, Button, Chip, Group, Stack, Text } from '@mantine/core';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { INSTRUMENTS, instrumentById, instrumentLabel, maxScore } from '../assessments/scoring';
import { memberChartRows, memberInstruments, memberTrendWord, toggleChip, type MemberProgress } from './outcomes.logic';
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
        .map((id) => {
          const definition = instrumentById(id);
          const rows = memberChartRows(byMember, id, memberList);
          const points = rows.reduce((total, row) => total + memberList.filter((member) => typeof row[member] === 'number').length, 0);
          return (
            <Stack key={id} gap={6} data-testid={`member-instrument-${id}`}>
              <Text fw={500}>{instrumentLabel(id)}</Text>
              {memberList.map((member) => {
                const measure = byMember[member]?.[id];
                return (
                  <Group key={member} gap="xs" wrap="nowrap">
                    <Text size="sm" fw={500} style={{ minWidth: '6rem', overflowWrap: 'anywhere' }}>
                      {member}
                    </Text>
                    {measure && measure.current !== null ? (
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
                    ) : (
                      <Text size="sm" c="dimmed">
                        {translate('Not assessed')}
                      </Text>
                    )}
                  </Group>
                );
              })}
              {charts && memberList.length > 0 && points >= 2 && (
                <ScoreChart
                  data={rows}
                  series={memberList.map((member, index) => ({
                    name: member,
                    label: member,
                    color: LINE_COLORS[members.indexOf(member) % LINE_COLORS.length] ?? LINE_COLORS[index] ?? 'gray.6',
                  }))}
                  max={
                    definition ? maxScore(definition) : Math.max(1, ...rows.flatMap((row) => memberList.map((m) => Number(row[m] ?? 0))))
                  }
                  bands={[]}
                  height={200}
                />
              )}
            </Stack>
          );
        })}
    </Stack>
  );
}
