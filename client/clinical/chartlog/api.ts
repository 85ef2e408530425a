import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type { AccessEvent, ChartTask, ExportSummary, FieldChange, TimelinePage } from './types';

export const chartLogKeys = {
  timeline: (patientId: number) => ['chartlog', 'timeline', patientId] as const,
  tasks: (patientId: number) => ['chartlog', 'tasks', patientId] as const,
  taskTemplates: ['chartlog', 'task-templates'] as const,
  fieldHistory: (patientId: number) => ['chartlog', 'fields', patientId] as const,
  access: (patientId: number) => ['chartlog', 'access', patientId] as const,
  exportSummary: (patientId: number) => ['chartlog', 'export', patientId] as const,
};

export const TIMELINE_PAGE = 50;

export const fetchTimeline = (patientId: number, offset: number, signal?: AbortSignal) =>
  getJson<TimelinePage>(`/activity?patient_id=${patientId}&limit=${TIMELINE_PAGE}&offset=${offset}`, {
    fallback: phrase('Could not load the timeline.'),
    signal,
  });

export const fetchTasks = (patientId: number, signal?: AbortSignal) =>
  getJson<{ tasks: ChartTask[]; today: string }>(`/patient-tasks/${patientId}`, { fallback: phrase('Could not load tasks.'), signal });

export const fetchTaskTemplates = (signal?: AbortSignal) =>
  getJson<{ templates: { key: string; label: string; tasks: string[] }[] }>('/patient-tasks/templates', {
    fallback: phrase('Could not load tasks.'),
    signal,
  });

export const addTask = (patientId: number, label: string) =>
  sendJson('POST', `/patient-tasks/${patientId}`, { label }, { fallback: phrase('Could not add.') });

export const applyTaskTemplate = (patientId: number, template: string) =>
  sendJson('POST', `/patient-tasks/${patientId}/apply-template`, { template }, { fallback: phrase('Could not apply template.') });

export const setTaskStatus = (taskId: number, status: 'open' | 'done') =>
  sendJson('PATCH', `/patient-tasks/task/${taskId}`, { status }, { fallback: phrase('Could not update.') });

export const deleteTask = (taskId: number) =>
  sendJson('DELETE', `/patient-tasks/task/${taskId}`, undefined, { fallback: phrase('Could not delete.') });

export const fetchFieldHistory = (patientId: number, signal?: AbortSignal) =>
  getJson<{ changes: FieldChange[] }>(`/patients/${patientId}/field-history`, { fallback: phrase('Could not load the history.'), signal });

export const fetchAccessLog = (patientId: number, signal?: AbortSignal) =>
  getJson<{ events: AccessEvent[] }>(`/patients/${patientId}/access-log`, { fallback: phrase('Could not load the history.'), signal });

export const fetchExportSummary = (patientId: number, signal?: AbortSignal) =>
  getJson<ExportSummary>(`/patients/${patientId}/record-export/summary`, { fallback: phrase('Export failed'), signal });
