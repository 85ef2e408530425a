import { apiFetch, apiUpload, getJson, readBody, refusal, RequestError, sendJson } from '../../core/api';
import { plainDirection } from '../../core/lib/bidi';
import { phrase, translate } from '../../core/i18n';
import { fetchPatients } from '../../clinical/patients';
import type { Appointment, ClientOption, ExternalEvent, OverlapMember, ScheduleProfile, WaitlistEntry } from './types';

export const scheduleKeys = {
  all: ['schedule'] as const,
  items: ['schedule', 'items'] as const,
  clients: ['schedule', 'clients'] as const,
  conflicts: ['schedule', 'conflicts'] as const,
  unconfirmed: ['schedule', 'unconfirmed'] as const,
  profile: ['schedule', 'profile'] as const,
  waitlist: (status: string) => ['schedule', 'waitlist', status] as const,
  feed: ['schedule', 'feed'] as const,
  google: ['schedule', 'google'] as const,
};

export const APPOINTMENT_CREATED = 'nuvo:appointment_created';

export function announceAppointment(appointment: Appointment | undefined): void {
  window.dispatchEvent(new CustomEvent(APPOINTMENT_CREATED, { detail: appointment ?? null }));
}

export function askAssistant(text: string, send: boolean): void {
  window.dispatchEvent(new CustomEvent('nuvo-chat-prompt', { detail: send ? { text, send: true } : { text } }));
}

export function browserZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
}

/**
 * Names on the calendar come from the service and sit in tight blocks beside times: direction
 * controls in them could reorder what is drawn around them, so they are dropped once, here.
 */
function plainNames<T extends { display_name?: string | null }>(rows: T[]): T[] {
  return rows.map((row) => (typeof row.display_name === 'string' ? { ...row, display_name: plainDirection(row.display_name) } : row));
}

/** Appointments that start on the days from `from` to `to` (inclusive, YYYY-MM-DD). */
export async function fetchAppointments(range: { from: string; to: string }, signal?: AbortSignal): Promise<Appointment[]> {
  const query = `from=${encodeURIComponent(range.from)}&to=${encodeURIComponent(range.to)}`;
  const rows = await getJson<unknown>(`/agent/appointments?${query}`, { fallback: phrase('Could not load the schedule.'), signal });
  return Array.isArray(rows) ? plainNames(rows as Appointment[]) : [];
}

/** Outside events from 120 days back to 240 ahead; any failure counts as none. */
export async function fetchExternalEvents(now: Date, signal?: AbortSignal): Promise<ExternalEvent[]> {
  const start = new Date(now.getTime() - 120 * 86_400_000).toISOString();
  const end = new Date(now.getTime() + 240 * 86_400_000).toISOString();
  try {
    const response = await apiFetch(`/google/events?start=${encodeURIComponent(start)}&end=${encodeURIComponent(end)}`, { signal });
    if (!response.ok) return [];
    const body = (await readBody(response)) as { events?: unknown } | null;
    if (!Array.isArray(body?.events)) return [];
    return plainNames(body.events as ExternalEvent[]).map((event) => ({ ...event, external: true as const }));
  } catch {
    return [];
  }
}

export async function fetchClients(): Promise<ClientOption[]> {
  const rows = await fetchPatients('active', '');
  return rows.map((row) => {
    const name =
      (typeof row.display_name === 'string' && row.display_name) ||
      [row.first_name, row.last_name].filter((part) => typeof part === 'string' && part).join(' ') ||
      row.client_id;
    const concerns = [row.presenting_concerns, row.diagnoses].filter((part) => typeof part === 'string').join(' ');
    return { id: row.id, name: plainDirection(String(name)), concerns };
  });
}

export async function fetchConflicts(): Promise<OverlapMember[][]> {
  try {
    const body = await getJson<{ conflicts?: OverlapMember[][] }>('/agent/appointments/conflicts', { fallback: phrase('Could not load') });
    return Array.isArray(body?.conflicts) ? body.conflicts.map((group) => plainNames(group)) : [];
  } catch {
    return [];
  }
}

export async function fetchUnconfirmed(): Promise<Appointment[]> {
  try {
    const body = await getJson<{ appointments?: Appointment[] }>('/agent/appointments/unconfirmed', { fallback: phrase('Could not load') });
    return Array.isArray(body?.appointments) ? plainNames(body.appointments) : [];
  } catch {
    return [];
  }
}

export async function fetchProfile(): Promise<ScheduleProfile | null> {
  try {
    return await getJson<ScheduleProfile>('/schedule/profile', { fallback: phrase('Could not load') });
  } catch {
    return null;
  }
}

export function saveProfile(body: Partial<ScheduleProfile>, fallback: string): Promise<ScheduleProfile> {
  return sendJson<ScheduleProfile>('PUT', '/schedule/profile', body, { fallback });
}

export interface SaveAnswer {
  appointment?: Appointment;
  appointments?: Appointment[];
}

/** Saved items: a new series as "appointments", else the one "appointment". */
export function savedItems(answer: SaveAnswer | null): Appointment[] {
  if (Array.isArray(answer?.appointments) && answer.appointments.length > 0) return answer.appointments;
  return answer?.appointment ? [answer.appointment] : [];
}

export async function createAppointment(body: Record<string, unknown>, fallback = phrase('Save failed')): Promise<Appointment[]> {
  return savedItems(await sendJson<SaveAnswer>('POST', '/agent/appointments', { timeZone: browserZone(), ...body }, { fallback }));
}

export async function updateAppointment(id: number, body: Record<string, unknown>): Promise<Appointment[]> {
  return savedItems(
    await sendJson<SaveAnswer>(
      'PATCH',
      `/agent/appointments/${id}`,
      { timeZone: browserZone(), ...body },
      { fallback: phrase('Save failed') },
    ),
  );
}

/** Cancels; the DELETE's own failure sentence, else "Delete failed (status)". */
export async function cancelAppointment(id: number, following: boolean): Promise<number[]> {
  const response = await apiFetch(`/agent/appointments/${id}${following ? '?scope=following' : ''}`, { method: 'DELETE' });
  if (!response.ok) throw await refusal(response, translate('Delete failed ({status})', { status: response.status }));
  const body = (await readBody(response)) as { cancelled_ids?: number[] } | null;
  return Array.isArray(body?.cancelled_ids) ? body.cancelled_ids : [id];
}

export interface CheckInAnswer {
  attendance_status?: string;
  checked_in_at?: string;
  minutes_late?: number;
  message?: string;
}

export function checkIn(id: number): Promise<CheckInAnswer> {
  return sendJson<CheckInAnswer>('POST', `/agent/appointments/${id}/checkin`, {}, { fallback: phrase('Could not update') });
}

export function markNoShow(id: number): Promise<{ message?: string }> {
  return sendJson('POST', `/agent/appointments/${id}/noshow`, {}, { fallback: phrase('Could not update') });
}

export function sendReminder(id: number): Promise<unknown> {
  return sendJson('POST', `/agent/appointments/${id}/send-reminder`, {}, { fallback: phrase('Could not send reminder.') });
}

export function recordOutcome(id: number, outcome: string): Promise<{ hours_logged?: boolean; appointment?: Appointment }> {
  return sendJson('POST', `/agent/appointments/${id}/outcome`, { outcome }, { fallback: phrase('Could not save') });
}

export function decideRequest(id: number, confirm: boolean): Promise<unknown> {
  return sendJson(
    'POST',
    `/agent/appointments/${id}/${confirm ? 'confirm-request' : 'decline-request'}`,
    {},
    { fallback: phrase('Could not update') },
  );
}

export async function newMeetLink(id: number, fallback: string): Promise<Appointment | null> {
  const body = await sendJson<{ appointment?: Appointment }>('POST', `/agent/appointments/${id}/meet`, {}, { fallback });
  return body?.appointment ?? null;
}

export interface NoShowRun {
  proposal?: { id?: string } | null;
  message?: string;
}

/** Asks the assistant to draft re-engagement messages for recent no-shows; nothing is sent from here. */
export function draftNoShowFollowUp(): Promise<NoShowRun | null> {
  return sendJson<NoShowRun>('POST', '/assistant/no-show/run', {}, { fallback: phrase('Could not create the no-show proposal.') });
}

export async function fetchWaitlist(status: string): Promise<WaitlistEntry[]> {
  const rows = await getJson<unknown>(`/waitlist?status=${encodeURIComponent(status)}`, { fallback: phrase('Could not load waitlist.') });
  return Array.isArray(rows) ? (rows as WaitlistEntry[]) : [];
}

export function addToWaitlist(body: Record<string, unknown>): Promise<unknown> {
  return sendJson('POST', '/waitlist', body, { fallback: phrase('Could not add to waitlist.') });
}

export function removeFromWaitlist(id: number): Promise<unknown> {
  return sendJson('DELETE', `/waitlist/${id}`, undefined, { fallback: phrase('Could not remove.') });
}

export interface FeedState {
  enabled: boolean;
  url: string | null;
  show_names?: boolean;
}

export function fetchFeed(): Promise<FeedState> {
  return getJson<FeedState>('/calendar-feed', { fallback: phrase('Could not update the calendar feed') });
}

export function changeFeed(method: 'POST' | 'PATCH' | 'DELETE', body?: Record<string, unknown>): Promise<FeedState> {
  return sendJson<FeedState>(method, '/calendar-feed', body, { fallback: phrase('Could not update the calendar feed') });
}

export async function importCalendar(file: File, patientId: number): Promise<{ imported_count: number; skipped_count: number }> {
  const form = new FormData();
  form.append('patient_id', String(patientId));
  form.append('time_zone', browserZone());
  form.append('file', file);
  const response = await apiUpload('/calendar-feed/import', form);
  if (!response.ok) throw await refusal(response, phrase('Import failed'));
  return (await readBody(response)) as { imported_count: number; skipped_count: number };
}

export interface GoogleStatus {
  configured?: boolean;
  connected?: boolean;
  email?: string | null;
  connected_at?: string | null;
}

/** The connection state as the service tells it; throws when it cannot be asked. */
export function checkGoogleStatus(): Promise<GoogleStatus> {
  return getJson<GoogleStatus>('/google/status', { fallback: phrase('Something went wrong connecting Google Calendar.') });
}

export async function fetchGoogleStatus(): Promise<GoogleStatus> {
  try {
    return await checkGoogleStatus();
  } catch {
    return { configured: false };
  }
}

/** The consent address for a window that keeps its session in a bearer token (see below). */
export function startGoogleConnect(): Promise<{ configured?: boolean; url?: string | null }> {
  return sendJson('POST', '/google/connect', {}, { fallback: phrase('Something went wrong connecting Google Calendar.') });
}

export function disconnectGoogle(): Promise<unknown> {
  return sendJson('POST', '/google/disconnect', {}, { fallback: phrase('Could not update that.') });
}

export { RequestError };
