import { DateTime } from 'luxon';
import { describe, expect, it } from 'vitest';
import { parseScheduleCommand } from './command.logic';

// Monday 4 May 2026, 10:20 in Chicago.
const now = DateTime.fromISO('2026-05-04T10:20:37', { zone: 'America/Chicago' });
const clients = ['Sam Rivera', 'Jordan Lee', 'J'];

describe('parseScheduleCommand', () => {
  it.each([
    ['dentist tomorrow at 3pm', 'Dentist', '2026-05-05T15:00', 50],
    ['lunch at 12am', 'Lunch', '2026-05-04T00:00', 50],
    ['lunch at 12pm', 'Lunch', '2026-05-04T12:00', 50],
    ['next monday at 9am team sync', 'Team Sync', '2026-05-11T09:00', 50],
    ['monday at 9am gym', 'Gym', '2026-05-04T09:00', 50],
    ['Add pick up the kids to my calendar friday 4:30 p.m.', 'Pick Up the Kids', '2026-05-08T16:30', 50],
    ['please add a haircut on saturday at 11 AM.', 'Haircut', '2026-05-09T11:00', 50],
    ['block for intake paperwork tomorrow at 8am', 'Block for Intake Paperwork', '2026-05-05T08:00', 60],
    ['eval prep sunday at 2pm', 'Eval Prep', '2026-05-10T14:00', 60],
    ['tomorrow at 7pm', 'Calendar Block', '2026-05-05T19:00', 50],
  ])('%s → %s at %s for %i minutes', (input, title, start, minutes) => {
    const result = parseScheduleCommand(input, now, clients);
    expect(result.kind).toBe('block');
    if (result.kind !== 'block') return;
    expect(result.title).toBe(title === 'Calendar Block' ? 'Calendar block' : title);
    expect(result.start.toISO({ includeOffset: false, suppressSeconds: true, suppressMilliseconds: true })).toBe(start);
    expect(result.start.zoneName).toBe('America/Chicago');
    expect(result.durationMinutes).toBe(minutes);
  });

  it.each([
    ['intake with Sam friday at 10am'],
    ['call client tomorrow at 3pm'],
    ['jordan tomorrow at 3pm'],
    ['telehealth session tomorrow at 1pm with my new referral'],
    ['dentist tomorrow'],
    ['dentist at 13pm'],
    ['dentist at 3:75pm'],
  ])('%s goes to the assistant', (input) => {
    expect(parseScheduleCommand(input, now, clients)).toEqual({ kind: 'assistant', text: input });
  });

  it('a one-letter client name does not capture every sentence', () => {
    expect(parseScheduleCommand('j crew fitting at 5pm', now, ['J']).kind).toBe('block');
  });

  it('empty text only opens the assistant', () => {
    expect(parseScheduleCommand('   ', now)).toEqual({ kind: 'open-assistant' });
  });

  it('keeps the wall-clock hour on the night clocks change', () => {
    const saturday = DateTime.fromISO('2026-10-31T18:00', { zone: 'America/Chicago' });
    const result = parseScheduleCommand('run tomorrow at 9am', saturday);
    expect(result.kind === 'block' && result.start.toISO()).toBe('2026-11-01T09:00:00.000-06:00');
  });
});
