import { DateTime } from 'luxon';
import { todayAndNext } from '../dashboard/store.js';
import type { Db } from '../db.js';

/**
 * A question about the day's calendar ("What is on my schedule today?"), told apart from a request
 * to book: asking about the schedule must never start a booking.
 */
export function asksForAgenda(lower: string): boolean {
  const booking =
    /\b(book|reschedule|cancel|move|set up|add)\b/.test(lower) ||
    /^\s*(please\s+)?schedule\b/.test(lower) ||
    /\b(can you|could you|would you|please|i need to|i want to|let's|lets)\b[^.?!]*\bschedule\b/.test(lower);
  if (booking) return false;
  const aboutCalendar = /\b(schedule|calendar|agenda|appointments?|sessions?|clients?|seeing)\b/.test(lower);
  const aboutToday = /\b(today|today's|todays|tonight|this (morning|afternoon|evening)|my day)\b/.test(lower);
  const asking = /\b(what|what's|whats|who|how many|show|list|anything|do i have|am i seeing)\b|\?\s*$/.test(lower);
  return aboutCalendar && aboutToday && asking;
}

const TYPE_WORDS: Record<string, string> = {
  intake: 'intake',
  couple: 'couple',
  family: 'family',
  group: 'group',
  phone: 'phone',
  crisis: 'crisis',
};

/** Today's sessions as the home shows them: the clinician's own day, calendar blocks left out. */
export function agendaText(db: Db, therapistId: number, now = DateTime.utc()): string {
  const { today, zone, todays } = todayAndNext(db, therapistId, now);
  const day = today.setLocale('en-US').toFormat('cccc, LLLL d');
  const open = todays.filter((a) => a.status !== 'cancelled' && a.status !== 'rescheduled');
  if (open.length === 0) return `Nothing is on your schedule today (${day}).`;
  const lines = open.map((a) => {
    const time = DateTime.fromISO(a.scheduled_start).setZone(zone).setLocale('en-US').toFormat('h:mm a');
    const kind = [TYPE_WORDS[a.appointment_type], a.meet_url ? 'telehealth' : null].filter(Boolean).join(', ');
    return `- ${time} ${a.display_name ?? 'Client'}${kind ? ` (${kind})` : ''}`;
  });
  const count = open.length === 1 ? '1 session' : `${open.length} sessions`;
  return [`Today (${day}) you have ${count}:`, ...lines].join('\n');
}
