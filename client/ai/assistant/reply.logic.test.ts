import { describe, expect, it } from 'vitest';
import { approvalAsScheduleCard, markOffline } from './reply.logic';
import { emptyReply } from './stream.logic';
import type { PanelMessage } from './types';

const turn = (id: string, role: 'user' | 'assistant', content: string): PanelMessage => ({ id, role, content });

describe('markOffline', () => {
  it('marks only the assistant answers from the given turn on, as general knowledge', () => {
    const state = {
      ...emptyReply(),
      messages: [turn('1', 'assistant', 'earlier, from the service'), turn('2', 'user', 'question'), turn('3', 'assistant', 'local')],
    };
    const marked = markOffline(state, 1).messages;
    expect(marked[0]).toEqual(state.messages[0]);
    expect(marked[1]).toEqual(state.messages[1]);
    expect(marked[2]).toMatchObject({ offline: true, sources: { items: [], fromGeneralKnowledge: true } });
  });
});

describe('approvalAsScheduleCard', () => {
  it('leaves a reply without an approval as it is', () => {
    const state = emptyReply();
    expect(approvalAsScheduleCard(state)).toBe(state);
  });

  it.each([
    ['Confirm action', 'Confirm appointment'],
    ['Book Robin on Tuesday', 'Book Robin on Tuesday'],
  ])('turns the approval "%s" into a booking card titled "%s"', (title, shown) => {
    const state = {
      ...emptyReply(),
      approval: { actionId: 'a7', title, preview: 'Tue 2pm', patientId: 4, patientCode: 'C-4', appointment: { start: '14:00' } },
    };
    const next = approvalAsScheduleCard(state);
    expect(next.approval).toBeNull();
    expect(next.messages.at(-1)).toMatchObject({
      id: 'schedule-a7',
      role: 'assistant_action',
      action: {
        kind: 'schedule_picker',
        title: shown,
        summary: 'Tue 2pm',
        payload: { start: '14:00', actionId: 'a7', patientId: 4, clientId: 'C-4', clientName: 'C-4' },
      },
    });
  });
});
