import { describe, expect, it } from 'vitest';
import { conversations, markRead, unreadTotals } from './inbox.logic';

const m = (id: number, patient: number, sender: string, at: string, read: string | null = null) => ({
  id,
  patient_id: patient,
  patient: { display_name: `Client ${patient}` },
  sender,
  message: `m${id}`,
  created_at: at,
  read_at: read,
});

describe('inbox conversations', () => {
  const messages = [
    m(1, 7, 'client', '2026-12-10T10:00:00Z'),
    m(2, 7, 'therapist', '2026-12-10T11:00:00Z', '2026-12-10T11:00:00Z'),
    m(3, 9, 'client', '2026-12-12T09:00:00Z'),
    m(4, 9, 'client', '2026-12-12T08:00:00Z', '2026-12-12T08:30:00Z'),
    m(5, 7, 'client', '2026-12-11T10:00:00Z'),
  ];

  it('groups by client, newest conversation first, messages oldest first, counting unread client messages', () => {
    const list = conversations(messages);
    expect(list.map((c) => [c.patientId, c.messages.map((x) => x.id), c.unread])).toEqual([
      [9, [4, 3], 1],
      [7, [1, 2, 5], 2],
    ]);
    expect(unreadTotals(list)).toEqual({ messages: 3, conversations: 2 });
  });

  it('marks only the opened conversation’s client messages read', () => {
    const after = conversations(markRead(messages, 7, '2026-12-13T00:00:00Z'));
    expect(unreadTotals(after)).toEqual({ messages: 1, conversations: 1 });
  });
});
