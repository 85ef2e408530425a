import ICAL from 'ical.js';
import { DateTime } from 'luxon';
import { toInstant } from './time.js';

/**
 * iCalendar (RFC 5545) in and out, through ical.js: the subscribed feed a calendar program reads,
 * and the .ics files a clinician imports (recurrence rules, exceptions, zones, all-day events).
 */

export interface ImportedEvent {
  /** UID plus the occurrence's start: the same occurrence imported twice is skipped. */
  key: string;
  title: string;
  start: string;
  durationMinutes: number;
  location: string | null;
  notes: string | null;
}

export interface IcsReading {
  events: ImportedEvent[];
  /** All-day events are not sessions and are not imported. */
  allDay: number;
}

export class IcsError extends Error {
  override name = 'IcsError';
  constructor(
    message: string,
    /** The answer's status: 400 for a file that cannot be read, 413 or 422 for one that asks too much. */
    readonly status = 400,
  ) {
    super(message);
  }
}

/** Occurrences of one recurring event that are read at most, and how far ahead. */
export const MAX_OCCURRENCES_PER_EVENT = 200;
export const IMPORT_MONTHS_AHEAD = 6;
/**
 * What one file may hold and add: a clinician's export of a year of sessions is a few hundred
 * events; a file of thousands of events, or rules that fan out to thousands of sessions, is
 * refused whole before anything is written, rather than filling the schedule and the disk.
 */
export const MAX_EVENTS_PER_FILE = 2000;
export const MAX_SESSIONS_PER_IMPORT = 3000;
export const TOO_MANY_EVENTS = `This calendar file has more than ${MAX_EVENTS_PER_FILE.toLocaleString('en-US')} events. Export a shorter date range and import that.`;
export const TOO_MANY_SESSIONS = `This calendar file would add more than ${MAX_SESSIONS_PER_IMPORT.toLocaleString('en-US')} sessions. Export a shorter date range and import that.`;

/**
 * A wall-clock time whose TZID has no VTIMEZONE in the file: many programs write IANA names and
 * leave the definition out, so the name is read with the zone database; anything else is the
 * importer's own zone.
 */
function instantOf(time: ICAL.Time, tzid: string | null, fallbackZone: string): DateTime {
  const zoneName = time.zone?.tzid;
  if (zoneName === 'UTC' || (zoneName && zoneName !== 'floating' && ICAL.TimezoneService.has(zoneName))) {
    return DateTime.fromJSDate(time.toJSDate()).toUTC();
  }
  const wall = {
    year: time.year,
    month: time.month,
    day: time.day,
    hour: time.hour,
    minute: time.minute,
    second: time.second,
  };
  const byName = tzid ? DateTime.fromObject(wall, { zone: tzid }) : null;
  return (byName?.isValid ? byName : DateTime.fromObject(wall, { zone: fallbackZone })).toUTC();
}

function textOf(component: ICAL.Component, name: string, max: number): string | null {
  const value = component.getFirstPropertyValue(name);
  if (typeof value !== 'string') return null;
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed.slice(0, max);
}

export function readIcs(source: string, fallbackZone: string, now: DateTime = DateTime.utc()): IcsReading {
  let root: ICAL.Component;
  try {
    root = new ICAL.Component(ICAL.parse(source));
  } catch {
    throw new IcsError('That file is not a readable calendar (.ics) file.');
  }
  if (root.name !== 'vcalendar') throw new IcsError('That file is not a readable calendar (.ics) file.');
  const registered: string[] = [];
  for (const zone of root.getAllSubcomponents('vtimezone')) {
    const tzid = zone.getFirstPropertyValue('tzid');
    if (typeof tzid === 'string' && !ICAL.TimezoneService.has(tzid)) {
      ICAL.TimezoneService.register(zone);
      registered.push(tzid);
    }
  }
  try {
    const horizon = now.plus({ months: IMPORT_MONTHS_AHEAD });
    const components = root.getAllSubcomponents('vevent');
    if (components.length > MAX_EVENTS_PER_FILE) throw new IcsError(TOO_MANY_EVENTS, 413);
    const all = components.map((component) => new ICAL.Event(component));
    const masters = all.filter((event) => !event.isRecurrenceException());
    for (const exception of all.filter((event) => event.isRecurrenceException())) {
      const master = masters.find((event) => event.uid === exception.uid);
      if (master) master.relateException(exception);
      else masters.push(exception);
    }
    const events: ImportedEvent[] = [];
    let allDay = 0;
    for (const event of masters) {
      if (!event.startDate) continue;
      if (event.startDate.isDate) {
        allDay += 1;
        continue;
      }
      const status = textOf(event.component, 'status', 20);
      if (status?.toUpperCase() === 'CANCELLED') continue;
      const uid = event.uid || `${event.summary ?? ''}@${event.startDate.toString()}`;
      const add = (start: ICAL.Time, end: ICAL.Time, item: ICAL.Event) => {
        // Counted as they are expanded, so a rule that fans out stops at the bound, not after it.
        if (events.length >= MAX_SESSIONS_PER_IMPORT) throw new IcsError(TOO_MANY_SESSIONS, 422);
        const tzid = item.component.getFirstProperty('dtstart')?.getParameter('tzid');
        const from = instantOf(start, typeof tzid === 'string' ? tzid : null, fallbackZone);
        const to = instantOf(end, typeof tzid === 'string' ? tzid : null, fallbackZone);
        const minutes = Math.round(to.diff(from, 'minutes').minutes);
        events.push({
          key: `${uid}#${toInstant(from)}`,
          title: (item.summary ?? '').trim().slice(0, 200) || 'Imported session',
          start: toInstant(from),
          durationMinutes: minutes > 0 && minutes <= 24 * 60 ? minutes : 50,
          location: textOf(item.component, 'location', 500),
          notes: textOf(item.component, 'description', 4000),
        });
      };
      if (!event.isRecurring()) {
        add(event.startDate, event.endDate, event);
        continue;
      }
      const iterator = event.iterator();
      for (let count = 0; count < MAX_OCCURRENCES_PER_EVENT; count += 1) {
        const next = iterator.next();
        if (!next) break;
        const details = event.getOccurrenceDetails(next);
        if (DateTime.fromJSDate(details.startDate.toJSDate()) > horizon) break;
        add(details.startDate, details.endDate, details.item);
      }
    }
    return { events, allDay };
  } catch (error) {
    if (error instanceof IcsError) throw error;
    throw new IcsError('That calendar file has an event that could not be read.');
  } finally {
    for (const tzid of registered) ICAL.TimezoneService.remove(tzid);
  }
}

export interface FeedEvent {
  id: number;
  start: string;
  durationMinutes: number;
  summary: string;
  location: string | null;
  updatedAt: string;
}

/** The subscribed feed: times in UTC, one VEVENT per appointment, stable UIDs so updates replace. */
export function buildFeed(calendarName: string, events: readonly FeedEvent[], host: string): string {
  const calendar = new ICAL.Component(['vcalendar', [], []]);
  calendar.updatePropertyWithValue('prodid', '-//Nuvo//Schedule//EN');
  calendar.updatePropertyWithValue('version', '2.0');
  calendar.updatePropertyWithValue('calscale', 'GREGORIAN');
  calendar.updatePropertyWithValue('method', 'PUBLISH');
  calendar.updatePropertyWithValue('x-wr-calname', calendarName);
  for (const item of events) {
    const event = new ICAL.Component('vevent');
    const start = ICAL.Time.fromJSDate(new Date(item.start), true);
    const end = ICAL.Time.fromJSDate(new Date(Date.parse(item.start) + item.durationMinutes * 60_000), true);
    event.updatePropertyWithValue('uid', `appointment-${item.id}@${host}`);
    event.updatePropertyWithValue('dtstamp', ICAL.Time.fromJSDate(new Date(item.updatedAt), true));
    event.updatePropertyWithValue('dtstart', start);
    event.updatePropertyWithValue('dtend', end);
    event.updatePropertyWithValue('summary', item.summary);
    if (item.location) event.updatePropertyWithValue('location', item.location);
    calendar.addSubcomponent(event);
  }
  return calendar.toString();
}

/** "Maya Brooks" → "M.B."; what the feed shows unless the clinician chose names. */
export function initialsOf(name: string): string {
  const letters = name
    .split(/[\s-]+/)
    .map((part) => part.match(/\p{L}/u)?.[0]?.toUpperCase() ?? '')
    .filter(Boolean);
  return letters.length > 0 ? `${letters.join('.')}.` : 'Client';
}
