import { Text, UnstyledButton } from '@mantine/core';
import { DateTime } from 'luxon';
import { translate } from '../../core/i18n';
import { dayKey, monthCells, startOf, weekDays } from './calendar.logic';
import { typeOf } from './present.logic';
import type { CalendarItem } from './types';
import classes from './schedule.module.css';

interface Props {
  month: DateTime;
  byDay: Map<string, CalendarItem[]>;
  now: DateTime;
  onPickDay: (day: DateTime) => void;
}

export function MonthGrid({ month, byDay, now, onPickDay }: Props) {
  const todayKey = dayKey(now);
  return (
    <div className={classes.month} data-testid="month-grid">
      {weekDays(month).map((day) => (
        <Text key={day.weekday} size="xs" fw={600} c="dimmed" tt="uppercase" className={classes.monthHead}>
          {day.toFormat('ccc')}
        </Text>
      ))}
      {monthCells(month).map((day, index) => {
        if (!day) return <div key={`blank-${index}`} className={classes.monthCell} data-blank />;
        const items = byDay.get(dayKey(day)) ?? [];
        return (
          <UnstyledButton
            key={dayKey(day)}
            className={classes.monthCell}
            data-today={dayKey(day) === todayKey || undefined}
            onClick={() => onPickDay(day)}
            aria-label={`${day.toFormat('cccc, LLLL d')}: ${items.length}`}
          >
            <Text size="sm" fw={dayKey(day) === todayKey ? 700 : 500} c={dayKey(day) === todayKey ? 'indigo' : undefined}>
              {day.day}
              {items.length > 0 && (
                <Text span size="xs" c="dimmed" ml={6}>
                  {items.length}
                </Text>
              )}
            </Text>
            {items.slice(0, 3).map((item) => (
              <div
                key={`${item.external ? 'e' : 'a'}${String(item.id ?? item.google_event_id)}`}
                className={classes.chip}
                style={{ borderLeftColor: typeOf(item).accent }}
              >
                {startOf(item)?.toFormat('h:mm')} {item.display_name || translate('Google Calendar event')}
              </div>
            ))}
            {items.length > 3 && (
              <Text size="xs" c="dimmed">
                {translate('+{count} more', { count: items.length - 3 })}
              </Text>
            )}
          </UnstyledButton>
        );
      })}
    </div>
  );
}

export function MiniMonth({
  month,
  selected,
  byDay,
  now,
  onPick,
}: {
  month: DateTime;
  selected: DateTime;
  byDay: Map<string, CalendarItem[]>;
  now: DateTime;
  onPick: (day: DateTime) => void;
}) {
  return (
    <div className={classes.mini}>
      {weekDays(month).map((day) => (
        <Text key={day.weekday} size="xs" c="dimmed">
          {day.toFormat('ccccc')}
        </Text>
      ))}
      {monthCells(month).map((day, index) =>
        day ? (
          <UnstyledButton
            key={dayKey(day)}
            className={classes.miniDay}
            data-today={dayKey(day) === dayKey(now) || undefined}
            data-selected={dayKey(day) === dayKey(selected) || undefined}
            data-busy={(byDay.get(dayKey(day))?.length ?? 0) > 0 || undefined}
            onClick={() => onPick(day)}
            aria-label={day.toFormat('cccc, LLLL d')}
          >
            {day.day}
          </UnstyledButton>
        ) : (
          <span key={`b${index}`} />
        ),
      )}
    </div>
  );
}
