import { apiUpload, getJson, refusal, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import type { MapDraft, MapRecord } from './types';

export type MapKind = 'genogram' | 'ecomap';

export const mapKeys = {
  record: (kind: MapKind, patientId: number) => ['maps', kind, patientId] as const,
  client: (patientId: number) => ['maps', 'client', patientId] as const,
};

const LOAD_FAILED: Record<MapKind, string> = {
  genogram: phrase('Unable to load the family map.'),
  ecomap: phrase('Unable to load the ecomap.'),
};

export interface MapClient {
  display_name?: string | null;
  first_name?: string | null;
  last_name?: string | null;
  client_id?: string | null;
  error?: string;
}

export async function fetchMapClient(kind: MapKind, patientId: number, signal?: AbortSignal): Promise<MapClient> {
  const client = await getJson<MapClient | null>(`/patients/${patientId}`, { fallback: LOAD_FAILED[kind], signal });
  if (!client || typeof client !== 'object' || client.error) throw new Error(client?.error || translate(LOAD_FAILED[kind]));
  return client;
}

export const fetchMap = (kind: MapKind, patientId: number, signal?: AbortSignal) =>
  getJson<MapRecord>(`/patients/${patientId}/${kind}`, { fallback: LOAD_FAILED[kind], signal });

export const saveMap = (
  kind: MapKind,
  patientId: number,
  body: { title: string; map: unknown; clinical_summary: string; change_note: string },
) =>
  sendJson<{ ok: boolean }>('PUT', `/patients/${patientId}/${kind}`, body, {
    fallback: kind === 'genogram' ? phrase('Unable to save the family map.') : phrase('Unable to save the ecomap.'),
    refused: phrase('Save failed'),
  });

export const fetchMapVersion = (kind: MapKind, patientId: number, versionId: number | string) =>
  getJson<{ version: { map: unknown; title: string; clinical_summary: string; change_note: string; created_at: string } }>(
    `/patients/${patientId}/${kind}/versions/${versionId}`,
    { fallback: phrase('Could not load that version.') },
  );

export const draftMap = (kind: MapKind, patientId: number) =>
  sendJson<{ draft: MapDraft }>(
    'POST',
    `/patients/${patientId}/${kind}/draft`,
    {},
    { fallback: phrase('Unable to generate a draft.'), refused: phrase('Draft failed') },
  );

export async function importMapPhoto(kind: MapKind, patientId: number, photo: Blob, fileName: string, label: string): Promise<MapDraft> {
  const form = new FormData();
  form.append('photo', photo, fileName);
  form.append('label', label);
  let response: Response;
  try {
    response = await apiUpload(`/patients/${patientId}/${kind}/import-photo`, form);
  } catch {
    throw new Error(translate('Unable to import the photo.'));
  }
  if (!response.ok) throw await refusal(response, phrase('Photo import failed'));
  const body = (await response.json()) as { draft?: MapDraft };
  if (!body.draft) throw new Error(translate('Unable to import the photo.'));
  return body.draft;
}

export const converseMap = (
  kind: MapKind,
  patientId: number,
  body: { message: string; messages: { role: 'user' | 'assistant'; content: string }[]; currentMap: unknown },
) =>
  sendJson<{ map: unknown; changeSummary?: string; insights?: string[] }>('POST', `/patients/${patientId}/${kind}/converse`, body, {
    fallback: phrase('Nuvo could not prepare that edit.'),
  });
