import { apiFetch, apiUpload, errorMessage } from '../../core/api';
import { translate } from '../../core/i18n';
import { CREATED_IN_ERROR_REASON, listQuery, type StatusFilter } from './patients.logic';
import type { SaveRequest } from './patientForm.logic';
import type { ImportResult, PatientRecord, PatientRow } from './types';

export const patientKeys = {
  all: ['patients'] as const,
  list: (status: StatusFilter, search: string) => ['patients', 'list', status, search.trim()] as const,
  chart: (id: number) => ['patients', 'chart', id] as const,
};

/** A failed answer as an Error carrying the service's sentence, or the operation's own. */
export async function failure(response: Response, fallback: string): Promise<Error> {
  return new Error(await errorMessage(response, translate(fallback)));
}

async function jsonOrNull(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}

export async function fetchPatients(status: StatusFilter, search: string, signal?: AbortSignal): Promise<PatientRow[]> {
  let response: Response;
  try {
    response = await apiFetch(`/patients${listQuery(status, search)}`, { signal });
  } catch (error) {
    if (error instanceof DOMException && error.name === 'AbortError') throw error;
    throw new Error(error instanceof Error && error.message ? error.message : translate('Unable to load clients'));
  }
  if (!response.ok) throw await failure(response, `Unable to load clients (${response.status})`);
  const rows = await jsonOrNull(response);
  if (!Array.isArray(rows)) throw new Error(translate('Unable to load clients. Please refresh and sign in again if needed.'));
  return rows as PatientRow[];
}

/** Network failures become the operation's sentence; the typed form stays as it was. */
async function send(path: string, init: RequestInit, fallback: string): Promise<Response> {
  try {
    return await apiFetch(path, init);
  } catch {
    throw new Error(translate(fallback));
  }
}

export async function savePatient(request: SaveRequest): Promise<PatientRecord> {
  const response = await send(request.path, { method: request.method, body: JSON.stringify(request.body) }, 'Failed to save');
  if (!response.ok) throw await failure(response, 'Failed to save');
  const body = (await jsonOrNull(response)) as { case?: PatientRecord } | PatientRecord | null;
  return ((body && 'case' in body && body.case) || body) as PatientRecord;
}

/** Archive: a DELETE, which throws the service's sentence (or "Delete failed (status)") itself. */
export async function archivePatient(id: number): Promise<void> {
  await apiFetch(`/patients/${id}`, { method: 'DELETE' });
}

export async function archivePatients(ids: number[]): Promise<void> {
  await apiFetch('/patients/batch', { method: 'DELETE', body: JSON.stringify({ ids }) });
}

export async function restorePatient(record: PatientRecord): Promise<PatientRecord> {
  const response = await apiFetch(`/patients/${record.id}`, {
    method: 'PUT',
    body: JSON.stringify({ client_id: record.client_id, status: 'active' }),
  });
  if (!response.ok) throw await failure(response, 'Failed to save');
  return (await response.json()) as PatientRecord;
}

/** Throws the request error as is: a 423 carries the retention facts in its body. */
export async function deletePatientPermanently(id: number, createdInError = false): Promise<void> {
  if (createdInError) {
    await apiFetch(`/patients/${id}?permanent=true&created_in_error=true`, {
      method: 'DELETE',
      body: JSON.stringify({ reason: CREATED_IN_ERROR_REASON }),
    });
  } else {
    await apiFetch(`/patients/${id}?permanent=true`, { method: 'DELETE' });
  }
}

export async function createSampleCase(): Promise<number> {
  const response = await apiFetch('/onboarding/sample-case', { method: 'POST' });
  if (!response.ok) throw await failure(response, 'Could not create the demo client.');
  const body = (await jsonOrNull(response)) as { patient?: { id?: number } } | null;
  const id = body?.patient?.id;
  if (typeof id !== 'number') throw new Error(translate('Could not create the demo client.'));
  return id;
}

export async function importPastedCsv(csv: string): Promise<ImportResult> {
  const response = await send('/patients/bulk-import', { method: 'POST', body: JSON.stringify({ csv }) }, 'Import failed');
  if (!response.ok) throw await failure(response, 'Import failed');
  return ((await jsonOrNull(response)) ?? {}) as ImportResult;
}

export async function importVendorCsv(csv: string, timezone: string): Promise<ImportResult> {
  const response = await send('/patients/simplepractice-import', { method: 'POST', body: JSON.stringify({ csv, timezone }) }, 'Import failed');
  if (!response.ok) throw await failure(response, 'Import failed');
  return ((await jsonOrNull(response)) ?? {}) as ImportResult;
}

export interface ZipClient {
  key: string;
  first_name: string;
  last_name: string;
  email: string;
  phone: string;
  date_of_birth?: string | null;
  document_count?: number;
}

export interface ZipReview {
  clients: ZipClient[];
  psy_note_count: number;
  unreadable: { name: string }[];
  truncated: string | null;
}

export async function uploadVendorZip(zip: File, password: string): Promise<ZipReview> {
  const form = new FormData();
  form.append('password', password);
  form.append('zip', zip);
  let response: Response;
  try {
    response = await apiUpload('/migration/simplepractice/upload', form);
  } catch {
    throw new Error(translate('Could not read that export.'));
  }
  if (!response.ok) throw await failure(response, 'Could not read that export.');
  const body = (await jsonOrNull(response)) as Partial<ZipReview> | null;
  return {
    clients: Array.isArray(body?.clients) ? body.clients : [],
    psy_note_count: Number(body?.psy_note_count ?? 0),
    unreadable: Array.isArray(body?.unreadable) ? body.unreadable : [],
    truncated: typeof body?.truncated === 'string' && body.truncated ? body.truncated : null,
  };
}

export async function applyVendorZip(clients: ZipClient[]): Promise<ImportResult> {
  const response = await send('/migration/simplepractice/apply', { method: 'POST', body: JSON.stringify({ clients }) }, 'Import failed.');
  if (!response.ok) throw await failure(response, 'Import failed.');
  return ((await jsonOrNull(response)) ?? {}) as ImportResult;
}
