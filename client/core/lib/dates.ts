import { formatDate } from './format';

/**
 * Calendar dates and instants. A "YYYY-MM-DD" is a day on the calendar, not UTC midnight (which
 * shows as the day before west of Greenwich), so it becomes local midnight. An instant without
 * a zone ("2025-01-02 10:00:00") is UTC.
 */
const CALENDAR_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

export function isCalendarDate(value: unknown): value is string {
  return typeof value === 'string' && CALENDAR_DATE.test(value);
}

/** Local midnight of a calendar date (or of an instant's date part); null when unreadable. */
export function parseCalendarDate(value: unknown): Date | null {
  if (typeof value !== 'string') return null;
  const match = CALENDAR_DATE.exec(value.slice(0, 10));
  if (!match) return null;
  const [, y, m, d] = match;
  const date = new Date(Number(y), Number(m) - 1, Number(d));
  return date.getMonth() === Number(m) - 1 ? date : null;
}

/** An instant; a time stamp with no zone is read as UTC. Null when unreadable. */
export function parseInstant(value: unknown): Date | null {
  if (typeof value !== 'string' || value.trim() === '') return null;
  let text = value.trim();
  if (/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}/.test(text)) text = text.replace(' ', 'T');
  if (/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d+)?)?$/.test(text)) text += 'Z';
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** Milliseconds for ordering; calendar dates and instants both accepted, unreadable is null. */
export function timeValue(value: unknown): number | null {
  const date = isCalendarDate(value) ? parseCalendarDate(value) : parseInstant(value);
  return date ? date.getTime() : null;
}

export function formatCalendarDate(value: unknown, options: Intl.DateTimeFormatOptions = { dateStyle: 'medium' }): string {
  const date = parseCalendarDate(value);
  return date ? formatDate(date, options) : '';
}

export function formatInstant(value: unknown, options: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' }): string {
  const date = parseInstant(value);
  return date ? formatDate(date, options) : '';
}

/** A day (calendar date or instant) shown in the current locale. */
export function formatDay(value: unknown): string {
  return isCalendarDate(value) ? formatCalendarDate(value) : formatInstant(value, { dateStyle: 'medium' });
}

/**
 * Whole years from a calendar birth date to today's local calendar date. Someone born on
 * 29 February turns a year older on 1 March in a common year. Null for unreadable or future dates.
 */
export function ageOn(dateOfBirth: unknown, today: Date = new Date()): number | null {
  const birth = parseCalendarDate(dateOfBirth);
  if (!birth || typeof dateOfBirth !== 'string' || dateOfBirth.length !== 10) return null;
  const [y, m, d] = [today.getFullYear(), today.getMonth(), today.getDate()];
  let age = y - birth.getFullYear();
  if (m < birth.getMonth() || (m === birth.getMonth() && d < birth.getDate())) age -= 1;
  return age < 0 ? null : age;
}
