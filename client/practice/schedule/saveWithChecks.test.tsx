import { describe, expect, it, vi } from 'vitest';
import { RequestError } from '../../core/api';
import { saveWithChecks } from './AppointmentEditor';
import type { Appointment } from './types';

const saved = [{ id: 9 } as Appointment];
const conflict = new RequestError('This time overlaps another appointment.', 409, {
  code: 'APPOINTMENT_CONFLICT',
  conflicts: [{ scheduled_start: '2030-05-06T16:00:00Z', display_name: 'Maya Brooks' }],
});
const outOfState = new RequestError('This client is in a state you have not added.', 409, {
  code: 'JURISDICTION_WARNING',
  jurisdiction: { message: 'This client is in Oregon.' },
});

function dialogs(confirm: boolean, typed: string | null) {
  return { confirm: vi.fn(async () => confirm), prompt: vi.fn(async () => typed), dialogs: null } as never;
}

describe('saving through the service checks', () => {
  it('keeps the reason typed for the state warning when the overlap is then booked anyway', async () => {
    const send = vi.fn().mockRejectedValueOnce(outOfState).mockRejectedValueOnce(conflict).mockResolvedValueOnce(saved);
    expect(await saveWithChecks(send, dialogs(true, ' Visiting family '))).toBe(saved);
    expect(send.mock.calls.map((call) => call[0])).toEqual([
      { force: false, jurisdictionOverrideReason: null },
      { force: false, jurisdictionOverrideReason: 'Visiting family' },
      { force: true, jurisdictionOverrideReason: 'Visiting family' },
    ]);
  });

  it.each([
    ['a declined overlap', conflict, dialogs(false, null), 'Pick a different time, or confirm to book anyway.'],
    ['a blank reason', outOfState, dialogs(true, '  '), 'Booking cancelled. Add the state under Settings if you are authorized there.'],
    [
      'a refusal with a sentence',
      new RequestError('That time is outside your working hours.', 400, {}),
      dialogs(true, null),
      'That time is outside your working hours.',
    ],
    ['a network failure', new TypeError('fetch failed'), dialogs(true, null), 'Save failed'],
  ])('ends on %s with a sentence and sends nothing more', async (_name, error, answers, sentence) => {
    const send = vi.fn().mockRejectedValue(error);
    expect(await saveWithChecks(send, answers)).toBe(sentence);
    expect(send).toHaveBeenCalledTimes(1);
  });
});
