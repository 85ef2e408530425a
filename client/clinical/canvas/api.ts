import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type { CanvasEnvelope, CanvasRecord } from './envelope.logic';

export const canvasKeys = {
  record: (patientId: number) => ['canvas', patientId] as const,
  client: (patientId: number) => ['canvas', patientId, 'client'] as const,
};

export interface CanvasClient {
  display_name?: string | null;
  client_id?: string | null;
  error?: string;
}

/** The client the canvas belongs to; a missing reply or one with "error" fails the load. */
export async function fetchCanvasClient(patientId: number, signal?: AbortSignal): Promise<CanvasClient> {
  const client = await getJson<CanvasClient | null>(`/patients/${patientId}`, { fallback: phrase('Could not load the canvas.'), signal });
  if (!client || typeof client !== 'object' || client.error) throw new Error(client?.error || phrase('Could not load the canvas.'));
  return client;
}

export const fetchCanvas = (patientId: number, signal?: AbortSignal) =>
  getJson<CanvasRecord>(`/patients/${patientId}/canvas`, { fallback: phrase('Could not load the canvas.'), signal });

export interface CanvasSave {
  title: string;
  clinical_summary: string;
  change_note: string;
  envelope: CanvasEnvelope;
}

export const saveCanvas = (patientId: number, body: CanvasSave) =>
  sendJson<{ ok: boolean; unchanged?: boolean }>('PUT', `/patients/${patientId}/canvas`, body, {
    fallback: phrase('Could not save the canvas.'),
    refused: phrase('Save failed'),
  });

export const fetchCanvasVersion = (patientId: number, versionId: number | string) =>
  getJson<{ version: { envelope: unknown; title: string; change_note: string; created_at: string } }>(
    `/patients/${patientId}/canvas/versions/${versionId}`,
    { fallback: phrase('Could not load that version.') },
  );
