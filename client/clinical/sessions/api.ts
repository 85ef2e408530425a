import { apiFetch } from '../../core/api';

/** A refused delete throws the service's sentence (a DELETE always does). */
export async function deleteSession(patientId: number, sessionId: number): Promise<void> {
  await apiFetch(`/patients/${patientId}/sessions/${sessionId}`, { method: 'DELETE' });
}
