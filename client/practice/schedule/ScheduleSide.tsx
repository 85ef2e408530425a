import { Anchor, Box, Paper, Stack, Text } from '@mantine/core';
import { DateTime } from 'luxon';
import { translate } from '../../core/i18n';
import { startOf } from './calendar.logic';
import { MiniMonth } from './MonthGrid';
import { typeOf } from './present.logic';
import type { CalendarItem } from './types';

interface SideProps {
  selected: DateTime;
  byDay: Map<string, CalendarItem[]>;
  now: DateTime;
  view: string;
  setSelected: (day: DateTime) => void;
  setView: (view: 'week') => void;
  upcoming: CalendarItem[];
  openItem: (item: CalendarItem) => void;
}

/** Beside the desktop schedule: the month to pick a day from and the next sessions. */
export function ScheduleSide({ selected, byDay, now, view, setSelected, setView, upcoming, openItem }: SideProps) {
  return (
    <Stack gap="md">
      <Paper withBorder p="sm" radius="md">
        <Text fw={600} size="sm" mb={6}>
          {selected.toFormat('LLLL yyyy')}
        </Text>
        <MiniMonth
          month={selected}
          selected={selected}
          byDay={byDay}
          now={now}
          onPick={(day) => {
            setSelected(day);
            // The agenda only ever shows today: a picked day is seen in its week.
            if (view === 'today') setView('week');
          }}
        />
      </Paper>
      <Paper withBorder p="sm" radius="md">
        <Text fw={600} size="sm" mb={6}>
          {translate('Upcoming')}
        </Text>
        {upcoming.length === 0 ? (
          <Text size="sm" c="dimmed">
            {translate('No upcoming sessions')}
          </Text>
        ) : (
          <Stack gap={6}>
            {upcoming.map((item) => (
              <Box
                key={`${item.external ? 'e' : 'a'}${String(item.id ?? item.google_event_id)}`}
                style={{ borderLeft: `3px solid ${typeOf(item).accent}`, paddingLeft: 8 }}
              >
                <Anchor component="button" size="sm" fw={600} onClick={() => openItem(item)}>
                  {item.display_name || translate('Google Calendar event')}
                </Anchor>
                <Text size="xs" c="dimmed">
                  {startOf(item)!.toFormat('ccc, LLL d · h:mm a')}
                </Text>
              </Box>
            ))}
          </Stack>
        )}
      </Paper>
    </Stack>
  );
}
