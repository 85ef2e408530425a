import { describe, expect, it } from 'vitest';
import {
  approvalLine,
  usDateTime,
  artifactFileName,
  batchCount,
  isLongWork,
  memoryUndoCall,
  normalizeAction,
  supervisionItem,
  userLine,
} from './actions.logic';

describe('normalizeAction', () => {
  it.each<[string, unknown, string | null]>([
    ['a valid card', { kind: 'show_client', title: 'Maya', payload: { patientId: 3 } }, null],
    ['not an object', 'book it', 'action must be an object'],
    ['an array', [], 'action must be an object'],
    ['an unknown kind', { kind: 'wire_money', title: 'x' }, 'unsupported action kind: wire_money'],
    ['an unknown status', { kind: 'open_case', title: 'x', status: 'maybe' }, 'unsupported action status: maybe'],
    ['a blank title', { kind: 'open_case', title: '   ' }, 'title is required'],
    ['a null payload', { kind: 'open_case', title: 'x', payload: null }, 'payload must be an object'],
    ['an array payload', { kind: 'open_case', title: 'x', payload: [] }, 'payload must be an object'],
    ['actions not a list', { kind: 'open_case', title: 'x', actions: {} }, 'actions must be an array'],
    ['several problems', { kind: 'nope', title: '' }, 'unsupported action kind: nope; title is required'],
  ])('%s', (_name, raw, problem) => {
    const action = normalizeAction(raw, 42);
    if (problem === null) {
      expect(action).toEqual({
        id: 'show_client-42',
        kind: 'show_client',
        status: 'ready',
        title: 'Maya',
        summary: '',
        payload: { patientId: 3 },
        actions: [],
        meta: {},
      });
    } else {
      expect(action).toMatchObject({
        id: 'invalid-action-42',
        kind: 'open_case',
        status: 'error',
        title: 'Action unavailable',
        summary: problem,
      });
    }
  });
});

describe('isLongWork', () => {
  it.each<[string, boolean]>([
    ['Summarize my caseload trends for me', true],
    ['summarize caseload', false],
    ['no rush, whenever', false],
    ['No rush, look at this when you can please', true],
    ['x'.repeat(40) + ' overview of things ' + 'y'.repeat(1), true],
    ['What does my week look like overall? give me an overview', false],
    ['a'.repeat(60 - ' report'.length) + ' report', false],
    ['a'.repeat(61 - ' report'.length) + ' report', true],
    ['Can you find out if Maya has a session booked for next week at all please', false],
    ['Draft a short note for Maya about moving her appointment to Thursday at three please', true],
  ])('%s → %s', (text, expected) => {
    expect(isLongWork(text)).toBe(expected);
  });
});

describe('lines the panel adds', () => {
  it('names the attached images', () => {
    expect(userLine('Look', 1)).toBe('Look\n\n[Attached 1 image]');
    expect(userLine('Look', 3)).toBe('Look\n\n[Attached 3 images]');
    expect(userLine('Look', 0)).toBe('Look');
  });

  describe('booking times on the schedule’s clock, named when the device’s reads differently', () => {
    // Intl versions differ on "March 3, 7:30 AM" against "March 3 at 7:30 AM" and on the space before AM.
    const sameStyle = (text: string | null) => text?.replace(/\u202f/g, ' ').replace(/,? at |, (?=\d{1,2}:)/, ' at ');
    it.each([
      ['2026-03-03T15:30:00Z', 'America/Los_Angeles', 'America/Los_Angeles', 'Tuesday, March 3 at 7:30 AM'],
      ['2026-03-03T15:30:00Z', 'America/New_York', 'America/Los_Angeles', 'Tuesday, March 3 at 10:30 AM EST'],
      ['2026-03-03T15:30:00Z', 'Europe/London', 'Europe/London', 'Tuesday, March 3 at 3:30 PM'],
      // Two names for one clock: nothing to say.
      ['2026-03-03T15:30:00Z', 'America/Toronto', 'America/New_York', 'Tuesday, March 3 at 10:30 AM'],
      // Late evening in the west is already the next day in the east.
      ['2026-03-04T03:30:00Z', 'America/Chicago', 'Asia/Kolkata', 'Tuesday, March 3 at 9:30 PM CST'],
      ['2026-03-04T03:30:00Z', 'Asia/Kolkata', 'Asia/Kolkata', 'Wednesday, March 4 at 9:00 AM'],
      // Summer time begins in the US on 8 March 2026; the same UTC hour reads an hour later.
      ['2026-03-09T15:30:00Z', 'America/New_York', 'UTC', 'Monday, March 9 at 11:30 AM EDT'],
      // A stamp with no zone is the service's UTC.
      ['2026-03-03 15:30:00', 'Australia/Sydney', 'Australia/Sydney', 'Wednesday, March 4 at 2:30 AM'],
    ])('%s on a %s schedule, device in %s', (start, zone, device, shown) => {
      expect(sameStyle(usDateTime(start, zone, device))).toBe(shown);
    });

    it('reads an approved booking in the zone the service sent with it', () => {
      const appointment = { display_name: 'Maya R.', scheduled_start: '2026-03-03T15:30:00Z', appointment_type: 'individual' };
      const line = approvalLine({ appointment: { ...appointment, time_zone: 'Asia/Tokyo' } }, true, 'America/New_York');
      expect(line).toContain(usDateTime(appointment.scheduled_start, 'Asia/Tokyo') ?? '');
      expect(approvalLine({ appointment }, true, 'America/New_York')).toContain(
        usDateTime(appointment.scheduled_start, 'America/New_York') ?? '',
      );
    });

    it.each([
      ['no time', undefined],
      ['an unreadable time', 'next Tuesday'],
    ])('shows nothing for %s', (_name, start) => {
      expect(usDateTime(start, 'America/New_York')).toBeNull();
    });

    it('falls back to the device clock for a zone it does not know', () => {
      expect(usDateTime('2026-03-03T15:30:00Z', 'Mars/Olympus')).toBe(usDateTime('2026-03-03T15:30:00Z'));
    });
  });

  it('describes an approved booking, or says done', () => {
    const appointment = { display_name: 'Maya R.', scheduled_start: '2026-03-03T15:30:00Z', appointment_type: 'individual' };
    // The time is the device's own; half-hour zones put 15:30Z on the hour.
    expect(approvalLine({ appointment })).toMatch(
      /^✅ Scheduled, Maya R\. · \w+day, March [34](,| at) \d{1,2}:\d{2} (AM|PM) · individual$/,
    );
    expect(approvalLine({ appointment: { client_id: 'C-7' } }, false)).toBe('Scheduled, C-7 · time TBD · ');
    expect(approvalLine({ ok: true })).toBe('Done.');
  });

  it('counts a batch by "sent", else "count", else the selection', () => {
    expect(batchCount({ sent: 2, count: 5 }, 9)).toBe(2);
    expect(batchCount({ count: 5 }, 9)).toBe(5);
    expect(batchCount(null, 9)).toBe(9);
  });

  it('names an artifact file after its title', () => {
    expect(artifactFileName('Caseload: March/April', 'docx')).toBe('Caseload_ March_April.docx');
    expect(artifactFileName('  ', 'pdf')).toBe('nuvo-document.pdf');
  });
});

describe('memoryUndoCall', () => {
  it.each([
    [
      'a client note with no prior memory removes it',
      { scope: 'patient', patientId: 5, priorMemoryMd: null },
      { method: 'DELETE', path: '/memory/patient/5' },
    ],
    [
      'an empty prior client memory also removes it',
      { scope: 'patient', patientId: 5, priorMemoryMd: '' },
      { method: 'DELETE', path: '/memory/patient/5' },
    ],
    [
      'a client note puts the prior text back',
      { scope: 'patient', patientId: 5, priorMemoryMd: 'Weekly' },
      { method: 'PUT', path: '/memory/patient/5', body: { memory_md: 'Weekly' } },
    ],
    [
      'a clinician note puts the prior text back',
      { scope: 'therapist', patientId: null, priorMemoryMd: 'Uses DAP' },
      { method: 'PUT', path: '/memory/therapist', body: { memory_md: 'Uses DAP' } },
    ],
    [
      'a clinician note with none empties it',
      { scope: 'therapist', patientId: null, priorMemoryMd: null },
      { method: 'PUT', path: '/memory/therapist', body: { memory_md: '' } },
    ],
    [
      'a client note without a client id falls back to the clinician',
      { scope: 'patient', patientId: null, priorMemoryMd: null },
      { method: 'PUT', path: '/memory/therapist', body: { memory_md: '' } },
    ],
  ] as const)('%s', (_name, notice, call) => {
    expect(memoryUndoCall(notice)).toEqual(call);
  });
});

describe('supervisionItem', () => {
  it('refuses status lines and the background hand-off', () => {
    expect(supervisionItem({ id: '1', role: 'system_action', content: 'Added' }, null)).toEqual({ refused: true });
    expect(supervisionItem({ id: '1', role: 'assistant', content: 'The result will show up in your Tasks inbox' }, null)).toEqual({
      refused: true,
    });
  });

  it.each([
    ['Client disclosed suicidal thoughts last week', 'high'],
    ['Consider a homicide risk screen', 'high'],
    ['Is this within my scope?', 'high'],
    ['Since the simple plan worked, keep it', 'normal'],
  ])('%s → %s', (text, priority) => {
    const item = supervisionItem({ id: '1', role: 'assistant', content: text }, 4);
    expect(item).toMatchObject({
      refused: false,
      body: { priority, patient_id: 4, title: 'Bring client question to supervision', source: 'nuvo_chat' },
    });
  });
});
