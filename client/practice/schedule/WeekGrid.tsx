import { Box, Text, Tooltip, UnstyledButton } from '@mantine/core';
import { DateTime } from 'luxon';
import { useEffect, useRef, type KeyboardEvent, type PointerEvent } from 'react';
import { currentLocale, translate } from '../../core/i18n';
import {
  blockGeometry,
  dayKey,
  durationOf,
  HOUR_PX,
  isWorkingSlot,
  resizedDuration,
  steppedDuration,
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
  onResize: (item: CalendarItem, minutes: number) => void;
}

/**
 * A block being dragged (moved) or having its lower edge dragged (resized). It is drawn by
 * writing the block's own style while the pointer moves: a busy week holds hundreds of blocks,
 * and redrawing them all on every pointer move made the drag stutter.
 */
interface Drag {
  kind: 'move' | 'resize';
  key: string;
  element: HTMLElement;
  /** The height the list draws; restored on release, since the list may draw the same again. */
  height: string;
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

export function WeekGrid({ days, byDay, workingHours, overlapping, now, onOpen, onCreate, onMove, onResize }: Props) {
  const scroller = useRef<HTMLDivElement>(null);
  const columns = useRef<HTMLDivElement>(null);
  const drag = useRef<Drag | null>(null);
  const todayKey = dayKey(now);
  const zone = zoneLabel(Intl.DateTimeFormat().resolvedOptions().timeZone, currentLocale());

  useEffect(() => {
    const start = workingHours ? Number(workingHours.start.slice(0, 2)) : 8;
    if (scroller.current) scroller.current.scrollTop = HOUR_PX * Math.max(start, DateTime.local().hour - 1) - 16;
  }, [workingHours]);

  const columnWidth = () => (columns.current ? columns.current.clientWidth / 7 : 120);

  /** Puts the block back as the list draws it; a save that is refused leaves it there. */
  const release = (current: Drag) => {
    drag.current = null;
    current.element.style.transform = '';
    current.element.style.height = current.height;
    delete current.element.dataset.dragging;
  };

  const finishDrag = (item: CalendarItem, current: Drag) => {
    release(current);
    if (!current.moved) return current.kind === 'move' ? onOpen(item) : undefined;
    const start = startOf(item);
    if (!start) return;
    if (current.kind === 'resize') {
      const minutes = resizedDuration(start, durationOf(item), current.dy);
      if (minutes !== durationOf(item)) onResize(item, minutes);
      return;
    }
    const days = Math.round(current.dx / columnWidth());
    const minutes = Math.round(current.dy / 15) * 15;
    if (days === 0 && minutes === 0) return;
    onMove(item, start.plus({ days, minutes }));
  };

  const pointerDown = (item: CalendarItem, kind: Drag['kind']) => (event: PointerEvent<HTMLElement>) => {
    if (item.external || event.button !== 0) return;
    // The edge sits inside the block: a resize must not also start a move.
    event.stopPropagation();
    const element = kind === 'move' ? event.currentTarget : (event.currentTarget.parentElement as HTMLElement);
    element.setPointerCapture(event.pointerId);
    drag.current = {
      kind,
      key: itemKey(item),
      element,
      height: element.style.height,
      x: event.clientX,
      y: event.clientY,
      dx: 0,
      dy: 0,
      moved: false,
    };
  };
  const pointerMove = (item: CalendarItem) => (event: PointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current || current.key !== itemKey(item)) return;
    current.dx = event.clientX - current.x;
    current.dy = event.clientY - current.y;
    current.moved = current.moved || Math.abs(current.dx) > 4 || Math.abs(current.dy) > 4;
    if (!current.moved) return;
    current.element.dataset.dragging = 'true';
    const start = startOf(item);
    if (current.kind === 'resize' && start) {
      current.element.style.height = `${Math.max(24, resizedDuration(start, durationOf(item), current.dy)) - 2}px`;
    } else if (current.kind === 'move') {
      current.element.style.transform = `translate(${current.dx}px, ${current.dy}px)`;
    }
  };

  const keyDown = (item: CalendarItem) => (event: KeyboardEvent<HTMLElement>) => {
    if (item.external || !event.altKey) return;
    const start = startOf(item);
    if (!start) return;
    if (event.shiftKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
      event.preventDefault();
      const minutes = steppedDuration(start, durationOf(item), event.key === 'ArrowUp' ? -1 : 1);
      if (minutes !== durationOf(item)) onResize(item, minutes);
      return;
    }
    const shift = { ArrowUp: { minutes: -15 }, ArrowDown: { minutes: 15 }, ArrowLeft: { days: -1 }, ArrowRight: { days: 1 } }[event.key];
    if (!shift) return;
    event.preventDefault();
    onMove(item, start.plus(shift));
  };

  return (
    <Box className={classes.week}>
      <div className={classes.weekHeader}>
        <Text size="xs" c="dimmed" className={classes.zone} title={zone?.long}>
          {zone ? zone.short : translate('local')}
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
                  const start = startOf(item)!;
                  const past = start.plus({ minutes: durationOf(item) }) < now;
                  const key = itemKey(item);
                  // Plain elements with the module's classes: hundreds of these are drawn at once.
                  return (
                    <button
                      type="button"
                      key={key}
                      className={classes.block}
                      data-external={item.external || undefined}
                      data-past={past || undefined}
                      data-overlap={(!item.external && overlapping.has(item.id!)) || undefined}
                      data-testid={item.external ? 'external-block' : `block-${String(item.id)}`}
                      style={{
                        top: geometry.top,
                        height: geometry.height - 2,
                        left: `calc(${(lane.lane / lane.of) * 100}% + 2px)`,
                        width: `calc(${100 / lane.of}% - 4px)`,
                        borderLeftColor: type.accent,
                        backgroundImage: `linear-gradient(${type.accent}33, ${type.accent}33)`,
                      }}
                      aria-label={`${start.toFormat('h:mm a')} ${item.display_name ?? ''}, ${translate(type.label)}`}
                      onPointerDown={pointerDown(item, 'move')}
                      onPointerMove={pointerMove(item)}
                      onPointerUp={() => (drag.current?.key === key ? finishDrag(item, drag.current) : undefined)}
                      onPointerCancel={() => drag.current && release(drag.current)}
                      onClick={(event) => {
                        // Pointer clicks are handled on release; this is the keyboard's Enter or Space.
                        if (event.detail === 0 || item.external) onOpen(item);
                      }}
                      onKeyDown={keyDown(item)}
                    >
                      <span className={classes.blockTitle} data-lines={geometry.timeInline ? 1 : 2}>
                        {geometry.timeInline ? `${start.toFormat('h:mm')} ` : ''}
                        {item.display_name || translate('Google Calendar event')}
                      </span>
                      {!geometry.timeInline && <span className={classes.blockLine}>{start.toFormat('h:mm a')}</span>}
                      {geometry.showDetailLine && (
                        <span className={classes.blockLine}>
                          {translate(type.label)} · {durationOf(item)}m
                        </span>
                      )}
                      {!item.external && (
                        <span
                          className={classes.resize}
                          data-testid={`resize-${String(item.id)}`}
                          aria-hidden
                          onPointerDown={pointerDown(item, 'resize')}
                          onClick={(event) => event.stopPropagation()}
                        />
                      )}
                    </button>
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
