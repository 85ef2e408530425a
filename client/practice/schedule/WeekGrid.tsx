import { Box, Text, Tooltip, UnstyledButton } from '@mantine/core';
import { DateTime } from 'luxon';
import { useEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from 'react';
import { translate } from '../../core/i18n';
import {
  blockGeometry,
  dayKey,
  durationOf,
  HOUR_PX,
  isWorkingSlot,
  startOf,
  timeAtOffset,
  zoneLabel,
  type WorkingHours,
} from './calendar.logic';
import { typeOf } from './present.logic';
import type { CalendarItem } from './types';
import classes from './schedule.module.css';

interface Props {
  days: DateTime[];
  byDay: Map<string, CalendarItem[]>;
  workingHours: WorkingHours | null;
  overlapping: Set<number | string>;
  now: DateTime;
  onOpen: (item: CalendarItem) => void;
  onCreate: (date: string, time: string) => void;
  onMove: (item: CalendarItem, start: DateTime) => void;
}

interface Drag {
  key: string;
  x: number;
  y: number;
  dx: number;
  dy: number;
  moved: boolean;
}

const pad = (n: number) => String(n).padStart(2, '0');
const itemKey = (item: CalendarItem) => `${item.external ? 'e' : 'a'}:${String(item.id ?? item.google_event_id)}`;

/** Side-by-side lanes for items that share time in one column. */
function lanes(items: CalendarItem[]): Map<CalendarItem, { lane: number; of: number }> {
  const result = new Map<CalendarItem, { lane: number; of: number }>();
  let cluster: CalendarItem[] = [];
  let clusterEnd = -Infinity;
  const ends: number[] = [];
  const flush = () => {
    const width = Math.max(1, ends.length);
    for (const item of cluster) result.set(item, { lane: result.get(item)?.lane ?? 0, of: width });
    cluster = [];
    ends.length = 0;
  };
  for (const item of items) {
    const start = startOf(item)!.toMillis();
    const end = start + durationOf(item) * 60_000;
    if (start >= clusterEnd) {
      flush();
      clusterEnd = -Infinity;
    }
    let lane = ends.findIndex((laneEnd) => laneEnd <= start);
    if (lane === -1) lane = ends.push(end) - 1;
    else ends[lane] = end;
    result.set(item, { lane, of: 1 });
    cluster.push(item);
    clusterEnd = Math.max(clusterEnd, end);
  }
  flush();
  return result;
}

export function WeekGrid({ days, byDay, workingHours, overlapping, now, onOpen, onCreate, onMove }: Props) {
  const scroller = useRef<HTMLDivElement>(null);
  const columns = useRef<HTMLDivElement>(null);
  const [drag, setDrag] = useState<Drag | null>(null);
  const todayKey = dayKey(now);
  const zone = zoneLabel(Intl.DateTimeFormat().resolvedOptions().timeZone);

  useEffect(() => {
    const start = workingHours ? Number(workingHours.start.slice(0, 2)) : 8;
    if (scroller.current) scroller.current.scrollTop = HOUR_PX * Math.max(start, DateTime.local().hour - 1) - 16;
  }, [workingHours]);

  const columnWidth = () => (columns.current ? columns.current.clientWidth / 7 : 120);

  const finishDrag = (item: CalendarItem, current: Drag) => {
    setDrag(null);
    if (!current.moved) return onOpen(item);
    const days = Math.round(current.dx / columnWidth());
    const minutes = Math.round(current.dy / 15) * 15;
    if (days === 0 && minutes === 0) return;
    const start = startOf(item);
    if (start) onMove(item, start.plus({ days, minutes }));
  };

  const pointerDown = (item: CalendarItem) => (event: PointerEvent<HTMLElement>) => {
    if (item.external || event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    setDrag({ key: itemKey(item), x: event.clientX, y: event.clientY, dx: 0, dy: 0, moved: false });
  };
  const pointerMove = (event: PointerEvent<HTMLElement>) => {
    setDrag((current) => {
      if (!current) return current;
      const dx = event.clientX - current.x;
      const dy = event.clientY - current.y;
      return { ...current, dx, dy, moved: current.moved || Math.abs(dx) > 4 || Math.abs(dy) > 4 };
    });
  };

  const keyDown = (item: CalendarItem) => (event: KeyboardEvent<HTMLElement>) => {
    if (item.external || !event.altKey) return;
    const shift = { ArrowUp: { minutes: -15 }, ArrowDown: { minutes: 15 }, ArrowLeft: { days: -1 }, ArrowRight: { days: 1 } }[event.key];
    const start = startOf(item);
    if (!shift || !start) return;
    event.preventDefault();
    onMove(item, start.plus(shift));
  };

  return (
    <Box className={classes.week}>
      <div className={classes.weekHeader}>
        <Text size="xs" c="dimmed" className={classes.zone}>
          {zone === 'local' ? translate('local') : zone}
        </Text>
        {days.map((day) => {
          const items = byDay.get(dayKey(day)) ?? [];
          const lines = items.map((item) => `${startOf(item)?.toFormat('h:mm a')} · ${item.display_name ?? ''}`).join('\n');
          const isToday = dayKey(day) === todayKey;
          return (
            <Tooltip
              key={dayKey(day)}
              label={<span style={{ whiteSpace: 'pre-line' }}>{lines}</span>}
              disabled={items.length === 0}
              withArrow
            >
              <div className={classes.dayHead} data-today={isToday || undefined}>
                <Text size="xs" tt="uppercase" c={isToday ? 'indigo' : 'dimmed'} fw={600}>
                  {day.toFormat('ccc')}
                </Text>
                <Text className={classes.dayNumber} data-today={isToday || undefined}>
                  {day.day}
                </Text>
                {items.length > 0 && (
                  <Text size="xs" c="dimmed">
                    {items.length}
                  </Text>
                )}
              </div>
            </Tooltip>
          );
        })}
      </div>
      <div className={classes.weekBody} ref={scroller} data-testid="week-grid">
        <div className={classes.hours}>
          {Array.from({ length: 24 }, (_, hour) => (
            <div key={hour} className={classes.hourLabel}>
              {hour === 0 ? '' : DateTime.fromObject({ hour }).toFormat('h a')}
            </div>
          ))}
        </div>
        <div className={classes.columns} ref={columns}>
          {days.map((day) => {
            const key = dayKey(day);
            const items = (byDay.get(key) ?? []).filter((item) => startOf(item));
            const placed = lanes(items);
            const isToday = key === todayKey;
            return (
              <div key={key} className={classes.column} data-today={isToday || undefined} data-day={key}>
                {Array.from({ length: 24 }, (_, hour) => (
                  <UnstyledButton
                    key={hour}
                    className={classes.slot}
                    data-off={!isWorkingSlot(day, hour, workingHours) || undefined}
                    aria-label={translate('New appointment on {day} at {time}', {
                      day: day.toFormat('cccc, LLL d'),
                      time: `${pad(hour)}:00`,
                    })}
                    onClick={(event) => {
                      const rect = event.currentTarget.parentElement!.getBoundingClientRect();
                      const y = event.clientY ? event.clientY - rect.top : hour * HOUR_PX;
                      const picked = timeAtOffset(y);
                      onCreate(key, `${pad(picked.hour)}:${pad(picked.minute)}`);
                    }}
                  />
                ))}
                {isToday && <div className={classes.nowLine} style={{ top: now.hour * HOUR_PX + now.minute }} aria-hidden />}
                {items.map((item) => {
                  const geometry = blockGeometry(item);
                  const lane = placed.get(item) ?? { lane: 0, of: 1 };
                  const type = typeOf(item);
                  const dragging = drag?.key === itemKey(item) && drag.moved ? drag : null;
                  const start = startOf(item)!;
                  const past = start.plus({ minutes: durationOf(item) }) < now;
                  return (
                    <UnstyledButton
                      key={itemKey(item)}
                      className={classes.block}
                      data-external={item.external || undefined}
                      data-past={past || undefined}
                      data-overlap={(!item.external && overlapping.has(item.id!)) || undefined}
                      data-dragging={dragging ? true : undefined}
                      data-testid={item.external ? 'external-block' : `block-${String(item.id)}`}
                      style={{
                        top: geometry.top,
                        height: geometry.height - 2,
                        left: `calc(${(lane.lane / lane.of) * 100}% + 2px)`,
                        width: `calc(${100 / lane.of}% - 4px)`,
                        borderLeftColor: type.accent,
                        backgroundImage: `linear-gradient(${type.accent}33, ${type.accent}33)`,
                        transform: dragging ? `translate(${dragging.dx}px, ${dragging.dy}px)` : undefined,
                      }}
                      aria-label={`${start.toFormat('h:mm a')} ${item.display_name ?? ''}, ${translate(type.label)}`}
                      onPointerDown={pointerDown(item)}
                      onPointerMove={pointerMove}
                      onPointerUp={() => (drag && drag.key === itemKey(item) ? finishDrag(item, drag) : undefined)}
                      onPointerCancel={() => setDrag(null)}
                      onClick={(event) => {
                        // Pointer clicks are handled on release; this is the keyboard's Enter or Space.
                        if (event.detail === 0 || item.external) onOpen(item);
                      }}
                      onKeyDown={keyDown(item)}
                    >
                      <Text size="xs" fw={600} lineClamp={geometry.timeInline ? 1 : 2} className={classes.blockTitle}>
                        {geometry.timeInline ? `${start.toFormat('h:mm')} ` : ''}
                        {item.display_name || translate('Google Calendar event')}
                      </Text>
                      {!geometry.timeInline && (
                        <Text size="xs" c="dimmed" lineClamp={1}>
                          {start.toFormat('h:mm a')}
                        </Text>
                      )}
                      {geometry.showDetailLine && (
                        <Text size="xs" c="dimmed" lineClamp={1}>
                          {translate(type.label)} · {durationOf(item)}m
                        </Text>
                      )}
                    </UnstyledButton>
                  );
                })}
              </div>
            );
          })}
        </div>
      </div>
    </Box>
  );
}
