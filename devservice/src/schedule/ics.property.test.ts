import fc from 'fast-check';
import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import { fuzzRuns } from '../shared/fuzzRuns.js';
import { IcsError, MAX_SESSIONS_PER_IMPORT, readIcs } from './ics.js';

// Lines a calendar file is made of, some of them hostile: bad dates, unbounded and tiny-step
// rules, unknown zones, folded and empty lines.
const LINE = fc.oneof(
  fc.constantFrom(
    'BEGIN:VCALENDAR',
    'END:VCALENDAR',
    'BEGIN:VEVENT',
    'END:VEVENT',
    'VERSION:2.0',
    'UID:a@b',
    'SUMMARY:Session',
    'DTSTART:20301021T090000Z',
    'DTSTART;TZID=America/New_York:20301021T090000',
    'DTSTART;TZID=Nowhere/Zone:20301021T090000',
    'DTSTART;VALUE=DATE:20301021',
    'DTSTART:99999999T999999Z',
    'DTEND:20301021T095000Z',
    'DURATION:PT50M',
    'DURATION:P9999W',
    'RRULE:FREQ=WEEKLY;COUNT=10',
    'RRULE:FREQ=MINUTELY',
    'RRULE:FREQ=SECONDLY;INTERVAL=1',
    'RRULE:FREQ=DAILY;UNTIL=21001231T000000Z',
    'RRULE:FREQ=YEARLY;BYMONTH=13',
    'EXDATE:20301028T090000Z',
    'RECURRENCE-ID:20301028T090000Z',
    ' folded continuation',
    '',
  ),
  fc.string({ maxLength: 80 }),
);

const reads = (text: string) => {
  try {
    const reading = readIcs(text, 'America/Los_Angeles', DateTime.fromISO('2030-10-01T00:00:00Z'));
    return reading.events.length;
  } catch (error) {
    // A file that cannot be read, or asks too much, is refused with a sentence; nothing else escapes.
    if (error instanceof IcsError) return -1;
    throw error;
  }
};

describe('any calendar file', () => {
  it('is read or refused with a sentence, within the import bounds', () => {
    fc.assert(
      fc.property(fc.array(LINE, { maxLength: 60 }), (lines) => {
        const count = reads(lines.join('\r\n'));
        expect(count).toBeLessThanOrEqual(MAX_SESSIONS_PER_IMPORT);
      }),
      { numRuns: fuzzRuns() },
    );
  });

  it('a calendar of events whose properties are drawn at random', () => {
    const event = fc.array(LINE, { maxLength: 12 }).map((lines) => ['BEGIN:VEVENT', ...lines, 'END:VEVENT']);
    fc.assert(
      fc.property(fc.array(event, { maxLength: 20 }), (events) => {
        const count = reads(['BEGIN:VCALENDAR', 'VERSION:2.0', ...events.flat(), 'END:VCALENDAR'].join('\r\n'));
        expect(count).toBeLessThanOrEqual(MAX_SESSIONS_PER_IMPORT);
      }),
      { numRuns: fuzzRuns() },
    );
  });

  it('holds for arbitrary text too', () => {
    fc.assert(
      fc.property(fc.string({ maxLength: 2000 }), (text) => {
        reads(text);
      }),
      { numRuns: fuzzRuns() },
    );
  });
});
