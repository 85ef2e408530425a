import { DateTime } from 'luxon';

/**
 * The plain-words command bar: "dentist tomorrow at 3pm" becomes a calendar block; anything
 * that names a client, or has no clear time, goes to the assistant instead.
 */
export type ScheduleCommand =
  | { kind: 'open-assistant' }
  | { kind: 'assistant'; text: string }
  | { kind: 'block'; title: string; start: DateTime; durationMinutes: number };

const TIME = /\b(?:at\s+)?(\d{1,2})(?::(\d{2}))?\s*([ap])\.?m\.?(?![a-z])/i;
const WEEKDAYS = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];
const WEEKDAY = new RegExp(`\\b(next\\s+)?(${WEEKDAYS.join('|')})\\b`, 'i');
const SMALL_WORDS = new Set(['a', 'an', 'and', 'at', 'for', 'in', 'of', 'on', 'the', 'to', 'with']);
const MEETING_WORDS = /\b(session|appointment|appt|intake|consult|consultation|meeting|telehealth)\b[^.!?]*\bwith\b/i;
const LONG_WORDS = /\b(intake|assessment|eval|evaluation)\b/i;

function escapeRegExp(value: string): string {
  return value.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/** Whether the text names a client: the word "client", a client's name or first name, or "session … with". */
export function mentionsClient(text: string, clientNames: readonly string[]): boolean {
  if (/\bclient\b/i.test(text) || MEETING_WORDS.test(text)) return true;
  for (const name of clientNames) {
    const trimmed = name.trim();
    const candidates = [trimmed, trimmed.split(/\s+/)[0] ?? ''];
    for (const candidate of candidates) {
      if (candidate.length < 2) continue;
      if (new RegExp(`(^|[^\\p{L}\\p{N}])${escapeRegExp(candidate)}($|[^\\p{L}\\p{N}])`, 'iu').test(text)) return true;
    }
  }
  return false;
}

export function blockTitle(text: string, timeMatch: string): string {
  let title = text.replace(timeMatch, ' ');
  title = title
    .replace(/\b(today|tomorrow)\b/gi, ' ')
    .replace(new RegExp(`\\b(on\\s+)?(this|next)\\s+(${WEEKDAYS.join('|')})\\b`, 'gi'), ' ')
    .replace(new RegExp(`\\b(on\\s+)?(${WEEKDAYS.join('|')})\\b`, 'gi'), ' ')
    .replace(/\b(i have|i need to add|please add|add|book|schedule|put|place)\b/gi, ' ')
    .replace(/\b(on|to|in)\s+(my\s+)?calendar\b/gi, ' ')
    .replace(/[\s.,;:!?]+$/g, '')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/^(a|an|the)\s+/i, '');
  if (title === '') return 'Calendar block';
  return title
    .split(' ')
    .map((word, index) => {
      const lower = word.toLowerCase();
      if (index > 0 && SMALL_WORDS.has(lower)) return lower;
      return lower.charAt(0).toUpperCase() + lower.slice(1);
    })
    .join(' ');
}

export function parseScheduleCommand(input: string, now: DateTime, clientNames: readonly string[] = []): ScheduleCommand {
  const text = input.trim();
  if (text === '') return { kind: 'open-assistant' };
  const match = TIME.exec(text);
  if (!match) return { kind: 'assistant', text };
  let hour = Number(match[1]);
  const minute = match[2] === undefined ? 0 : Number(match[2]);
  if (hour < 1 || hour > 12 || minute > 59) return { kind: 'assistant', text };
  const pm = (match[3] ?? '').toLowerCase() === 'p';
  if (pm && hour !== 12) hour += 12;
  if (!pm && hour === 12) hour = 0;

  let day = now.startOf('day');
  if (/\btomorrow\b/i.test(text)) day = day.plus({ days: 1 });
  else {
    const weekday = WEEKDAY.exec(text);
    if (weekday) {
      const target = WEEKDAYS.indexOf((weekday[2] ?? '').toLowerCase());
      let ahead = (target - (day.weekday % 7) + 7) % 7;
      if (ahead === 0 && /\bnext\s/i.test(text)) ahead = 7;
      day = day.plus({ days: ahead });
    }
  }
  if (mentionsClient(text, clientNames)) return { kind: 'assistant', text };
  return {
    kind: 'block',
    title: blockTitle(text, match[0]),
    start: day.set({ hour, minute, second: 0, millisecond: 0 }),
    durationMinutes: LONG_WORDS.test(text) ? 60 : 50,
  };
}
