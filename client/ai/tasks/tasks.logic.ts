import { phrase, translate } from '../../core/i18n';
import { formatInstant, timeValue } from '../../core/lib/dates';

export type TaskStatus = 'queued' | 'running' | 'done' | 'failed' | 'cancelled' | 'needs_input';

export interface AgentTask {
  id: number;
  title?: string | null;
  prompt?: string | null;
  status?: string | null;
  created_at?: string | null;
  read_at?: string | null;
  result_text?: string | null;
  result?: string | null;
  output?: string | null;
  error_message?: string | null;
  failure_kind?: string | null;
  goal_title?: string | null;
  workflow_id?: number | null;
}

export interface TaskCounts {
  unread: number;
  active: number;
}

const INBOX_LABELS: Record<string, string> = {
  queued: phrase('Queued'),
  running: phrase('Working...'),
  done: phrase('Done'),
  failed: phrase('Failed'),
  cancelled: phrase('Cancelled'),
  needs_input: phrase('Needs input'),
};

/** The inbox row's status; an unknown one is shown as it is. */
export function inboxStatusLabel(status: string | null | undefined): string {
  const label = status ? INBOX_LABELS[status] : undefined;
  return label ? translate(label) : (status ?? '');
}

const DETAIL_LABELS: Record<string, string> = {
  queued: phrase('Queued'),
  running: phrase('Running...'),
  done: phrase('Done'),
  failed: phrase('Failed'),
  canceled: phrase('Canceled'),
  cancelled: phrase('Canceled'),
  needs_input: phrase('Needs input'),
};

/** The detail page's status; an unknown one reads as queued. */
export function detailStatusLabel(status: string | null | undefined): string {
  return translate((status && DETAIL_LABELS[status]) || 'Queued');
}

export const isActive = (task: AgentTask) => task.status === 'queued' || task.status === 'running';
export const isFinished = (task: AgentTask) => task.status === 'done' || task.status === 'failed' || task.status === 'needs_input';

export interface TaskGroups {
  active: AgentTask[];
  ready: AgentTask[];
  recent: AgentTask[];
}

/** Active; finished and unread; then read or cancelled, the first ten. */
export function groupTasks(tasks: readonly AgentTask[]): TaskGroups {
  const active = tasks.filter(isActive);
  const ready = tasks.filter((t) => isFinished(t) && !t.read_at);
  const recent = tasks.filter((t) => !isActive(t) && !ready.includes(t)).slice(0, 10);
  return { active, ready, recent };
}

/** Merges a streamed task by id; null when the id is unknown, so the caller reloads the list. */
export function mergeTask(tasks: readonly AgentTask[], task: AgentTask): AgentTask[] | null {
  const index = tasks.findIndex((t) => t.id === task.id);
  if (index < 0) return null;
  const next = tasks.slice();
  next[index] = { ...tasks[index], ...task };
  return next;
}

/** The badge's hint: running tasks first, then unread finished ones. */
export function inboxHint(counts: TaskCounts): string {
  if (counts.active > 0) {
    return translate(counts.active === 1 ? '{n} task running' : '{n} tasks running', { n: counts.active });
  }
  if (counts.unread > 0) {
    return translate(counts.unread === 1 ? '{n} finished task' : '{n} finished tasks', { n: counts.unread });
  }
  return translate('Background tasks');
}

/** Whole units, rounded down. */
export function taskAge(createdAt: string | null | undefined, now: number = Date.now()): string {
  const at = timeValue(createdAt);
  if (at === null) return '';
  const seconds = Math.max(0, Math.floor((now - at) / 1000));
  if (seconds < 60) return translate('just now');
  if (seconds < 3600) return translate('{n}m ago', { n: Math.floor(seconds / 60) });
  if (seconds < 86400) return translate('{n}h ago', { n: Math.floor(seconds / 3600) });
  return translate('{n}d ago', { n: Math.floor(seconds / 86400) });
}

const NOTIFY_WORDS: Record<string, string> = {
  done: phrase('Nuvo task finished'),
  failed: phrase('Nuvo task failed'),
  needs_input: phrase('Nuvo task needs input'),
};

export interface TaskNotice {
  title: string;
  body: string;
  tag: string;
}

/**
 * The notice for a task seen finished for the first time in this page's life (each status once:
 * a task that needed input and then finished is told both times); null otherwise.
 */
export function noticeFor(task: AgentTask, seen: Set<string>): TaskNotice | null {
  const status = task.status ?? '';
  const words = NOTIFY_WORDS[status];
  if (!words) return null;
  const key = `${task.id}:${status}`;
  if (seen.has(key)) return null;
  seen.add(key);
  return { title: translate(words), body: task.title ?? '', tag: `nuvo-task-${task.id}` };
}

/** Marks what is already finished when the page loads, so only changes seen live are told. */
export function rememberFinished(tasks: readonly AgentTask[], seen: Set<string>): void {
  for (const task of tasks) if (isFinished(task)) seen.add(`${task.id}:${task.status ?? ''}`);
}

export const resultOf = (task: AgentTask): string => task.result_text ?? task.result ?? task.output ?? '';

export function errorLine(task: AgentTask): string {
  const message = task.error_message ?? '';
  return task.failure_kind && message ? `${task.failure_kind}: ${message}` : message;
}

export function shortDate(value: string | null | undefined): string {
  return formatInstant(value, { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
}

// ---------------------------------------------------------------------------------------------
// The live stream: "id:" and "data:" lines, events ended by a blank line.

export interface StreamEvent {
  id: number | null;
  data: Record<string, unknown>;
}

/** Splits what has arrived into whole events; the unfinished tail is handed back to be continued. */
export function parseEvents(buffer: string): { events: StreamEvent[]; rest: string } {
  const normalized = buffer.replace(/\r\n?/g, '\n');
  const blocks = normalized.split('\n\n');
  const rest = blocks.pop() ?? '';
  const events: StreamEvent[] = [];
  for (const block of blocks) {
    let id: number | null = null;
    const data: string[] = [];
    for (const line of block.split('\n')) {
      if (line.startsWith('id:')) {
        const value = Number(line.slice(3).trim());
        id = Number.isSafeInteger(value) ? value : null;
      } else if (line.startsWith('data:')) data.push(line.slice(5).replace(/^ /, ''));
    }
    if (data.length === 0) continue;
    try {
      const parsed: unknown = JSON.parse(data.join('\n'));
      if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
        events.push({ id, data: parsed as Record<string, unknown> });
      }
    } catch {
      // A line that is not JSON is skipped; the stream goes on.
    }
  }
  return { events, rest };
}
