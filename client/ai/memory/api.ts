import { getJson, request, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import { readOverview, readPatientMemory, readRow, type MemoryOverview, type MemoryRow, type PatientMemoryAnswer } from './memory.logic';

export const memoryKeys = {
  all: ['memory'] as const,
  overview: ['memory', 'overview'] as const,
  patient: (id: number) => ['memory', 'patient', id] as const,
};

export const REFRESH_FAILED = phrase('Could not refresh memory.');
export const SAVE_FAILED = phrase('Could not save memory.');

export async function fetchOverview(signal?: AbortSignal): Promise<MemoryOverview> {
  return readOverview(await getJson<unknown>('/memory/overview', { fallback: phrase('Could not load memory.'), signal }));
}

/** The answer's row, or what was sent when the service answers without one. */
const rowOf = (answer: unknown, sent: string | null): MemoryRow | null => {
  const row = readRow((answer as { memory?: unknown } | null)?.memory);
  return row ?? (sent === null ? null : { memory_md: sent, last_dreamed_at: null, updated_at: null });
};

export async function saveClinicianMemory(memory_md: string): Promise<MemoryRow | null> {
  return rowOf(await sendJson('PUT', '/memory/therapist', { memory_md }, { fallback: SAVE_FAILED }), memory_md);
}

export async function refreshClinicianMemory(): Promise<MemoryRow | null> {
  return rowOf(await sendJson('POST', '/memory/therapist/refresh', undefined, { fallback: REFRESH_FAILED }), null);
}

export async function fetchPatientMemory(patientId: number, signal?: AbortSignal): Promise<PatientMemoryAnswer> {
  return readPatientMemory(await getJson<unknown>(`/memory/patient/${patientId}`, { fallback: phrase('Could not load memory.'), signal }));
}

export async function savePatientMemory(patientId: number, memory_md: string): Promise<MemoryRow | null> {
  return rowOf(await sendJson('PUT', `/memory/patient/${patientId}`, { memory_md }, { fallback: SAVE_FAILED }), memory_md);
}

export async function refreshPatientMemory(patientId: number): Promise<MemoryRow | null> {
  return rowOf(await sendJson('POST', `/memory/patient/${patientId}/refresh`, undefined, { fallback: REFRESH_FAILED }), null);
}

export async function forgetPatientMemory(patientId: number): Promise<void> {
  await request(`/memory/patient/${patientId}`, { method: 'DELETE' }, { fallback: phrase('Could not forget this memory.') });
}

export async function forgetSummary(summaryId: number): Promise<void> {
  await request(`/memory/summary/${summaryId}`, { method: 'DELETE' }, { fallback: phrase('Could not forget this summary.') });
}

export async function setMemoryEnabled(value: boolean): Promise<void> {
  await sendJson('POST', '/settings', { key: 'ai_memory_enabled', value }, { fallback: phrase('Could not change the memory setting.') });
}
