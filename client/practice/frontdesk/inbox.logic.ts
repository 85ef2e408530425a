import type { SecureMessage } from './inboxApi';

export interface Conversation {
  patientId: number;
  name: string;
  clientId: string | null;
  /** Oldest first, as a thread reads. */
  messages: SecureMessage[];
  unread: number;
  newestAt: string;
}

const isUnread = (m: SecureMessage) => m.sender === 'client' && !m.read_at;

/** One conversation per client, newest conversation first; unread counts the client's messages without a read time. */
export function conversations(messages: readonly SecureMessage[]): Conversation[] {
  const byPatient = new Map<number, SecureMessage[]>();
  for (const message of messages) {
    if (typeof message.patient_id !== 'number') continue;
    const list = byPatient.get(message.patient_id) ?? [];
    list.push(message);
    byPatient.set(message.patient_id, list);
  }
  return [...byPatient.entries()]
    .map(([patientId, list]) => {
      const sorted = [...list].sort((a, b) => String(a.created_at ?? '').localeCompare(String(b.created_at ?? '')) || a.id - b.id);
      const newest = sorted[sorted.length - 1];
      return {
        patientId,
        name: newest?.patient?.display_name || newest?.patient?.client_id || '',
        clientId: newest?.patient?.client_id ?? null,
        messages: sorted,
        unread: sorted.filter(isUnread).length,
        newestAt: String(newest?.created_at ?? ''),
      };
    })
    .sort((a, b) => b.newestAt.localeCompare(a.newestAt));
}

/** The header's counts: every unread message, and the conversations that have one. */
export function unreadTotals(list: readonly Conversation[]): { messages: number; conversations: number } {
  return {
    messages: list.reduce((sum, c) => sum + c.unread, 0),
    conversations: list.filter((c) => c.unread > 0).length,
  };
}

/** Marks a conversation's client messages read in the view at once; the service is told after. */
export function markRead(messages: readonly SecureMessage[], patientId: number, at: string): SecureMessage[] {
  return messages.map((m) => (m.patient_id === patientId && isUnread(m) ? { ...m, read_at: at } : m));
}

export const hasClientMessage = (c: Conversation | undefined) => Boolean(c?.messages.some((m) => m.sender === 'client'));
