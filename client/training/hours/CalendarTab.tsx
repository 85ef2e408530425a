import { ActionIcon, Group, Paper, SimpleGrid, Stack, Text, UnstyledButton } from '@mantine/core';
import { IconChevronLeft, IconChevronRight } from '@tabler/icons-react';
import { useQuery } from '@tanstack/react-query';
import dayjs from 'dayjs';
import { useState } from 'react';
import { translate } from '../../core/i18n';
import { formatCalendarDate } from '../../core/lib/dates';
import { fetchMonth, hoursKeys } from './api';
import { formatHours } from '../../core/lib/format';

/** A month grid: green days with hours, amber past days without, today outlined. */
export function CalendarTab({ today, onPickDay }: { today: string; onPickDay(day: string): void }) {
  const [month, setMonth] = useState(today.slice(0, 7));
  const query = useQuery({ queryKey: hoursKeys.calendar(month), queryFn: ({ signal }) => fetchMonth(month, signal), retry: false });
  const hours = new Map((query.data ?? []).map((day) => [day.date, day.hours]));
  const first = dayjs(`${month}-01`);
  const lead = (first.day() + 6) % 7;
  const days = Array.from({ length: first.daysInMonth() }, (_, index) => first.add(index, 'day').format('YYYY-MM-DD'));
  const total = days.reduce((sum, day) => sum + (hours.get(day) ?? 0), 0);
  const logged = days.filter((day) => (hours.get(day) ?? 0) > 0).length;
  const gaps = days.filter((day) => day < today && !(hours.get(day) ?? 0)).length;
  const weekdays = Array.from({ length: 7 }, (_, index) =>
    formatCalendarDate(dayjs('2024-01-01').add(index, 'day').format('YYYY-MM-DD'), { weekday: 'short' }),
  );

  return (
    <Paper withBorder p="md" radius="md">
      <Group justify="space-between" mb="sm">
        <ActionIcon
          variant="subtle"
          onClick={() => setMonth(first.subtract(1, 'month').format('YYYY-MM'))}
          aria-label={translate('Previous month')}
        >
          <IconChevronLeft size={18} />
        </ActionIcon>
        <Stack gap={0} align="center">
          <Text fw={600}>{formatCalendarDate(`${month}-01`, { month: 'long', year: 'numeric' })}</Text>
          <Text size="xs" c="dimmed">
            {translate('{hours} hrs · {days} days logged · {gaps} gaps', {
              hours: formatHours(Math.round(total * 100) / 100),
              days: logged,
              gaps,
            })}
          </Text>
        </Stack>
        <ActionIcon variant="subtle" onClick={() => setMonth(first.add(1, 'month').format('YYYY-MM'))} aria-label={translate('Next month')}>
          <IconChevronRight size={18} />
        </ActionIcon>
      </Group>
      {query.isError && <Text c="red">{translate('Could not load your hours.')}</Text>}
      <SimpleGrid cols={7} spacing={4}>
        {weekdays.map((name) => (
          <Text key={name} size="xs" c="dimmed" ta="center">
            {name}
          </Text>
        ))}
        {Array.from({ length: lead }, (_, index) => (
          <div key={`lead-${index}`} />
        ))}
        {days.map((day) => {
          const value = hours.get(day) ?? 0;
          const gap = day < today && value === 0;
          return (
            <UnstyledButton
              key={day}
              onClick={() => onPickDay(day)}
              aria-label={formatCalendarDate(day)}
              style={{
                borderRadius: 6,
                padding: 6,
                minHeight: 48,
                background: value > 0 ? 'var(--mantine-color-teal-light)' : gap ? 'var(--mantine-color-yellow-light)' : undefined,
                outline: day === today ? '2px solid var(--mantine-color-blue-5)' : undefined,
              }}
            >
              <Text size="xs">{Number(day.slice(8))}</Text>
              {value > 0 && (
                <Text size="sm" fw={600} c="var(--mantine-color-teal-light-color)">
                  {formatHours(value)}
                </Text>
              )}
            </UnstyledButton>
          );
        })}
      </SimpleGrid>
    </Paper>
  );
}
