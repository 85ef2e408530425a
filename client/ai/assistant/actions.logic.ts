import { phrase, translate } from '../../core/i18n';
import { RequestError } from '../../core/api';
import { parseInstant } from '../../core/lib/dates';
import type { ActionKind, ActionStatus, AssistantAction, MemoryNotice, PanelMessage } from './types';

const KINDS: readonly ActionKind[] = [
  'show_client',
  'open_case',
  'schedule_picker',
  'draft_letter',
  'risk_review',
  'assessment_batch_preview',
  'create_follow_up_task',
  'prepare_session',
];
const STATUSES: readonly ActionStatus[] = ['ready', 'loading', 'empty', 'error', 'needs_permission', 'completed'];

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);

/**
 * The agent's proposal as a card. Anything malformed becomes an error card that says what was
 * wrong, so a bad proposal is visible rather than silently dropped or half shown.
 */
export function normalizeAction(raw: unknown, now: number = Date.now()): AssistantAction {
  const problems: string[] = [];
  if (!isObject(raw)) problems.push('action must be an object');
  const fields = isObject(raw) ? raw : {};
  if (isObject(raw)) {
    if (!KINDS.includes(fields.kind as ActionKind)) problems.push(`unsupported action kind: ${String(fields.kind)}`);
    if (fields.status !== undefined && !STATUSES.includes(fields.status as ActionStatus)) {
      problems.push(`unsupported action status: ${String(fields.status)}`);
    }
    if (typeof fields.title !== 'string' || fields.title.trim() === '') problems.push('title is required');
    if (fields.payload !== undefined && !isObject(fields.payload)) problems.push('payload must be an object');
    if (fields.actions !== undefined && !Array.isArray(fields.actions)) problems.push('actions must be an array');
  }
  if (problems.length > 0) {
    return {
      id: `invalid-action-${now}`,
      kind: 'open_case',
      status: 'error',
      title: translate('Action unavailable'),
      summary: problems.join('; '),
      payload: {},
      actions: [],
      meta: {},
    };
  }
  const kind = fields.kind as ActionKind;
  const id = typeof fields.id === 'string' && fields.id !== '' ? fields.id : typeof fields.id === 'number' ? String(fields.id) : '';
  return {
    id: id || `${kind}-${now}`,
    kind,
    status: (fields.status as ActionStatus | undefined) ?? 'ready',
    title: (fields.title as string).trim(),
    summary: typeof fields.summary === 'string' ? fields.summary : '',
    payload: (fields.payload as Record<string, unknown> | undefined) ?? {},
    actions: (fields.actions as unknown[] | undefined) ?? [],
    meta: isObject(fields.meta) ? fields.meta : {},
  };
}

const ACTION_WORDS =
  /\b(analy[sz]e|generate|create|compile|draft|write|summari[sz]e|review|audit|find(?!\s+out\s+if)|identify|list|search|look\s+through|go\s+through|research|build|put\s+together|pull\s+together|run\s+(?:a|an)|produce|prepare|compose|figure\s+out|cross-reference|map\s+out)\b/i;
const SCOPE_WORDS =
  /\b(all\s+(?:my\s+)?clients?|all\s+(?:my\s+)?patients?|every\s+(?:client|patient)|entire\s+caseload|my\s+caseload|whole\s+caseload|quarterly|monthly|weekly\s+report|across\s+(?:the\s+)?caseload|trend(?:s)?|patterns?|report|breakdown|overview|outcomes?\s+(?:trend|chart|summary))\b/i;
const DEFERRAL = /\b(in\s+the\s+background|take\s+your\s+time|no\s+rush|when\s+you\s+can|later|work\s+on\s+this)\b/i;

/** Work long enough to hand to a background task instead of answering in the chat. */
export function isLongWork(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed.length < 25) return false;
  if (DEFERRAL.test(trimmed)) return true;
  const action = ACTION_WORDS.test(trimmed);
  const scope = SCOPE_WORDS.test(trimmed);
  return (action && scope) || (action && trimmed.length > 80) || (scope && trimmed.length > 60);
}

export const IMAGE_ONLY_PROMPT = 'Please describe what is visible in this image and help me think through any clinically relevant details.';

/** The user's line in the conversation: the text, and how many images went with it. */
export function userLine(text: string, images: number): string {
  if (images === 0) return text;
  return `${text}\n\n[${images === 1 ? translate('Attached 1 image') : translate('Attached {n} images', { n: images })}]`;
}

export const BACKGROUND_REPLY = phrase(
  "🕊️ On it, I'll work on this in the background. I'll notify you as soon as it's done. You can close this chat and keep working; the result will show up in your Tasks inbox (top-right) when ready.",
);
export const MOBILE_BACKGROUND_REPLY = phrase(
  "🕊️ On it - I'll work on this in the background. You can close the app; the result will show up in your Tasks inbox when it's ready.",
);

export const backgroundMessage = (intro: string, title: string) => `${translate(intro)}\n\n*${translate('Task:')}* ${title}`;

/** The zone the device's own clock reads in. */
export const deviceZone = (): string => Intl.DateTimeFormat().resolvedOptions().timeZone;

/**
 * "Monday, March 4, 2:30 PM" in US English, read on the schedule's clock (`zone`, the zone the
 * service wrote its own booking text in) rather than the device's, and named ("2:30 PM EST") when
 * the device's clock would read it differently; null for a time missing or unreadable.
 */
export function usDateTime(value: unknown, zone?: string, device: string = deviceZone()): string | null {
  const date = parseInstant(value);
  if (!date) return null;
  const options: Intl.DateTimeFormatOptions = { weekday: 'long', month: 'long', day: 'numeric', hour: 'numeric', minute: '2-digit' };
  let onSchedule: string;
  try {
    onSchedule = date.toLocaleString('en-US', zone ? { ...options, timeZone: zone } : options);
  } catch {
    // An unknown zone name: the device's clock is the only one left.
    return date.toLocaleString('en-US', { ...options, timeZone: device });
  }
  if (!zone || onSchedule === date.toLocaleString('en-US', { ...options, timeZone: device })) return onSchedule;
  return date.toLocaleString('en-US', { ...options, timeZone: zone, timeZoneName: 'short' });
}

/** The zone a booking is read in: the one the service sent with it, else the clinician's. */
export function bookingZone(sent: unknown, fallback: string): string {
  return typeof sent === 'string' && sent ? sent : fallback;
}

/** The line after an approved action: the booked appointment when there is one, else "Done.". */
export function approvalLine(answer: unknown, checkMark = true, zone?: string): string {
  const appointment = isObject(answer) && isObject(answer.appointment) ? answer.appointment : null;
  if (!appointment) return translate('Done.');
  const values = {
    name: String(appointment.display_name || appointment.client_id || ''),
    when: usDateTime(appointment.scheduled_start, bookingZone(appointment.time_zone, zone ?? '') || undefined) ?? translate('time TBD'),
    type: String(appointment.appointment_type ?? ''),
  };
  return checkMark ? translate('✅ Scheduled, {name} · {when} · {type}', values) : translate('Scheduled, {name} · {when} · {type}', values);
}

export function batchQueuedLine(count: number, type: string, spread: boolean): string {
  const values = { count, type };
  if (count === 1)
    return spread
      ? translate('Queued {count} {type} link, spread over 24 hours.', values)
      : translate('Queued {count} {type} link, sending now.', values);
  return spread
    ? translate('Queued {count} {type} links, spread over 24 hours.', values)
    : translate('Queued {count} {type} links, sending now.', values);
}

export function batchBackgroundLine(count: number, type: string): string {
  return count === 1
    ? translate(
        "🕊️ On it - I'll send {type} to {count} client in the background. The result will show in your Tasks inbox (top-right) when done.",
        { type, count },
      )
    : translate(
        "🕊️ On it - I'll send {type} to {count} clients in the background. The result will show in your Tasks inbox (top-right) when done.",
        { type, count },
      );
}

/** How many the service says it queued: "sent", else "count", else what was asked for. */
export function batchCount(answer: unknown, selected: number): number {
  const fields = isObject(answer) ? answer : {};
  for (const key of ['sent', 'count']) {
    const value = fields[key];
    if (typeof value === 'number' && Number.isFinite(value)) return value;
  }
  return selected;
}

export type UndoCall = { method: 'DELETE'; path: string } | { method: 'PUT'; path: string; body: { memory_md: string } };

/**
 * The call that takes a remembered note back: a client's memory returns to what it was (or is
 * removed when there was none), the clinician's memory returns to its earlier text.
 */
export function memoryUndoCall(notice: Pick<MemoryNotice, 'scope' | 'patientId' | 'priorMemoryMd'>): UndoCall {
  if (notice.scope === 'patient' && notice.patientId !== null) {
    const path = `/memory/patient/${notice.patientId}`;
    return notice.priorMemoryMd === null || notice.priorMemoryMd === ''
      ? { method: 'DELETE', path }
      : { method: 'PUT', path, body: { memory_md: notice.priorMemoryMd } };
  }
  return { method: 'PUT', path: '/memory/therapist', body: { memory_md: notice.priorMemoryMd ?? '' } };
}

/** The file an artifact is saved as. */
export function artifactFileName(title: string, format: 'docx' | 'pdf'): string {
  const printable = [...title].filter((c) => c >= ' ').join('');
  const stem = printable.trim().replace(/[\\/:*?"<>|]+/g, '_') || 'nuvo-document';
  return `${stem}.${format}`;
}

const STATUS_TEXT = /I'll work on this in the background|Tasks inbox|result will show up|you can close this chat/i;
// "suicid" and "homicid" are stems: a word boundary after them would miss "suicidal" and "homicide".
const HIGH_PRIORITY = /\b(SI|HI|abuse|mandated|Tarasoff|custody|consent|ROI|crisis|scope)\b|\b(suicid|homicid)/i;

export type SupervisionItem =
  | { refused: true }
  | {
      refused: false;
      body: { title: string; details: string; patient_id: number | null; source: 'nuvo_chat'; priority: 'high' | 'normal' };
    };

/** What "Save for supervision" sends for a message, or a refusal for the panel's own status lines. */
export function supervisionItem(message: PanelMessage, chartId: number | null): SupervisionItem {
  if (message.role === 'system_action') return { refused: true };
  const text = 'content' in message ? message.content : '';
  if (STATUS_TEXT.test(text)) return { refused: true };
  return {
    refused: false,
    body: {
      title: chartId !== null ? 'Bring client question to supervision' : 'Bring clinical question to supervision',
      details: text.slice(0, 2000),
      patient_id: chartId,
      source: 'nuvo_chat',
      priority: HIGH_PRIORITY.test(text) ? 'high' : 'normal',
    },
  };
}

/**
 * The appointments a booking would overlap, one line each ("Monday, December 14 at 10:00 AM · Ana
 * R."), when the service refused it for that reason; null for any other failure.
 */
export function overlapLines(error: unknown, zone?: string): string | null {
  if (!(error instanceof RequestError) || error.status !== 409) return null;
  const body = isObject(error.body) ? error.body : {};
  if (body.code !== 'APPOINTMENT_CONFLICT') return null;
  const conflicts = Array.isArray(body.conflicts) ? body.conflicts.filter(isObject) : [];
  const lines = conflicts.map((c) =>
    [usDateTime(c.scheduled_start, zone || undefined) ?? translate('time TBD'), typeof c.display_name === 'string' ? c.display_name : '']
      .filter(Boolean)
      .join(' · '),
  );
  return lines.length > 0 ? lines.join('\n') : translate('This time overlaps another appointment.');
}
