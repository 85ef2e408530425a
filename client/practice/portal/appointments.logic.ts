import { phrase } from '../../core/i18n';
import type { ChangeRequest } from './portalApi';

export const REQUEST_STATUS: Record<ChangeRequest['status'], string> = {
  approved: phrase('Request approved'),
  declined: phrase('Request declined'),
  countered: phrase('Your clinician suggested another option'),
  pending: phrase('Request pending'),
};

/** The newest change request of an appointment, if any. */
export function latestRequest(requests: ChangeRequest[], appointmentId: number): ChangeRequest | undefined {
  return requests.find((r) => r.appointment_id === appointmentId && r.request_type !== 'book');
}

/** Open starts grouped by the client's local day, in order. */
export function slotsByDay(slots: { start: string; label: string }[], locale?: string): [string, { start: string; label: string }[]][] {
  const days = new Map<string, { start: string; label: string }[]>();
  for (const slot of slots) {
    const day = new Date(slot.start).toLocaleDateString(locale, { weekday: 'long', month: 'short', day: 'numeric' });
    days.set(day, [...(days.get(day) ?? []), slot]);
  }
  return [...days];
}
