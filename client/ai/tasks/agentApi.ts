import { getJson, request, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type { AgentTask, TaskCounts } from './tasks.logic';
import type { ActionConfig, ActivityItem, Goal, Workflow, WorkflowFilter } from './workflows.logic';
import { filterQuery } from './workflows.logic';

export const agentKeys = {
  tasks: ['agent', 'tasks'] as const,
  counts: ['agent', 'tasks', 'counts'] as const,
  task: (id: number) => ['agent', 'task', id] as const,
  workflows: (filter: WorkflowFilter) => ['agent', 'workflows', filter] as const,
  goals: ['agent', 'goals'] as const,
  autonomy: ['agent', 'autonomy'] as const,
  activity: (limit: number) => ['agent', 'activity', limit] as const,
};

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

export async function fetchTasks(): Promise<AgentTask[]> {
  const body = await getJson<{ tasks?: unknown }>('/agent/tasks?limit=25', { fallback: phrase('Could not load tasks.') });
  return Array.isArray(body?.tasks) ? (body.tasks as AgentTask[]).filter((t) => t && typeof t.id === 'number') : [];
}

export async function fetchCounts(): Promise<TaskCounts> {
  const body = await getJson<Partial<TaskCounts> | null>('/agent/tasks/unread-count', { fallback: phrase('Could not load tasks.') });
  return { unread: num(body?.unread), active: num(body?.active) };
}

/** The task, or the service's sentence, else "Failed (status)". */
export async function fetchTask(id: number): Promise<AgentTask> {
  return getJson<AgentTask>(`/agent/tasks/${id}`, { fallback: phrase('Could not load tasks.'), refused: phrase('Failed ({status})') });
}

export const cancelTask = (id: number) =>
  sendJson('POST', `/agent/tasks/${id}/cancel`, {}, { fallback: phrase('Could not cancel this task.') });
export const markTaskRead = (id: number) => sendJson('POST', `/agent/tasks/${id}/read`, {}, { fallback: phrase('Could not load tasks.') });
export const markAllTasksRead = () => sendJson('POST', '/agent/tasks/read-all', {}, { fallback: phrase('Could not load tasks.') });

/**
 * The live feed's answer, for the caller to read; the request layer adds the session and refreshes
 * it. The last event seen goes in the query: the desktop window reaches the service across origins,
 * where a Last-Event-ID header would need a preflight the service does not grant.
 */
export function openTaskStream(lastEventId: number, signal: AbortSignal): Promise<Response> {
  const query = lastEventId > 0 ? `?lastEventId=${lastEventId}` : '';
  return request(
    `/agent/tasks/stream${query}`,
    { headers: { Accept: 'text/event-stream' } },
    { fallback: phrase('Could not load tasks.'), signal },
  );
}

export async function fetchWorkflows(filter: WorkflowFilter): Promise<Workflow[]> {
  const body = await getJson<{ workflows?: unknown }>(`/agent/workflows${filterQuery(filter)}`, {
    fallback: phrase('Could not load workflows.'),
  });
  return Array.isArray(body?.workflows) ? (body.workflows as Workflow[]) : [];
}

export const fetchWorkflow = (id: number) => getJson<Workflow>(`/agent/workflows/${id}`, { fallback: phrase('Could not load workflows.') });
export const approveStep = (id: number, stepNumber: number) =>
  sendJson('POST', `/agent/workflows/${id}/approve`, { stepNumber }, { fallback: phrase('Could not approve this step.') });
export const cancelWorkflow = (id: number) =>
  sendJson('POST', `/agent/workflows/${id}/cancel`, {}, { fallback: phrase('Could not cancel this workflow.') });

export async function fetchGoals(): Promise<Goal[]> {
  const body = await getJson<{ goals?: unknown }>('/agent/goals', { fallback: phrase('Could not load standing orders.') });
  return Array.isArray(body?.goals) ? (body.goals as Goal[]) : [];
}

export const createGoal = (goal: { title: string; description: string; cadence: string; action_config: ActionConfig | null }) =>
  sendJson('POST', '/agent/goals', goal, { fallback: phrase('Could not create') });
export const patchGoal = (id: number, body: Record<string, unknown>) =>
  sendJson('PATCH', `/agent/goals/${id}`, body, { fallback: phrase('Could not update this standing order.') });
export const runGoal = (id: number) =>
  sendJson('POST', `/agent/goals/${id}/run`, {}, { fallback: phrase('Could not update this standing order.') });
export const archiveGoal = (id: number) =>
  sendJson('DELETE', `/agent/goals/${id}`, undefined, { fallback: phrase('Could not update this standing order.') });

export interface Autonomy {
  verticals: { kind: string; level: string }[];
  paused: boolean;
}

export async function fetchAutonomy(): Promise<Autonomy> {
  const body = await getJson<Partial<Autonomy> | null>('/assistant/autonomy', {
    fallback: phrase('Could not save that change. Please try again.'),
  });
  return { verticals: Array.isArray(body?.verticals) ? body.verticals : [], paused: body?.paused === true };
}

export const setAutonomy = (kind: string, level: string) =>
  sendJson('POST', '/assistant/autonomy', { kind, level }, { fallback: phrase('Could not save that change. Please try again.') });
export const setPaused = (paused: boolean, fallback: string) => sendJson('POST', '/assistant/autonomy/pause', { paused }, { fallback });

export async function fetchActivity(limit: number, offset = 0): Promise<{ activity: ActivityItem[]; has_more: boolean }> {
  const body = await getJson<{ activity?: unknown; has_more?: unknown }>(
    `/agent/activity?limit=${limit}${offset ? `&offset=${offset}` : ''}`,
    {
      fallback: phrase('Activity is unavailable right now.'),
    },
  );
  return { activity: Array.isArray(body?.activity) ? (body.activity as ActivityItem[]) : [], has_more: body?.has_more === true };
}
