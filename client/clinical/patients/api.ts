import { apiFetch, apiUpload, getJson, readBody, refusal, RequestError, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { CREATED_IN_ERROR_REASON, listQuery, type StatusFilter } from './patients.logic';
import type { SaveRequest } from './patientForm.logic';
import type { ImportResult, PatientRecord, PatientRow } from './types';

export const patientKeys = {
  all: ['patients'] as const,
  list: (status: StatusFilter, search: string) => ['patients', 'list', status, search.trim()] as const,
  chart: (id: number) => ['patients', 'chart', id] as const,
};

export async function fetchPatients(status: StatusFilter, search: string, signal?: AbortSignal): Promise<PatientRow[]> {
  const rows = await getJson<unknown>(`/patients${listQuery(status, search)}`, {
    fallback: phrase('Unable to load clients'),
    refused: phrase('Unable to load clients ({status})'),
    signal,
  });
  if (!Array.isArray(rows)) throw new Error(translate('Unable to load clients. Please refresh and sign in again if needed.'));
  return rows as PatientRow[];
}

export async function savePatient(request: SaveRequest): Promise<PatientRecord> {
  const body = await sendJson<{ case?: PatientRecord } | PatientRecord | null>(request.method, request.path, request.body, {
    fallback: phrase('Failed to save'),
  });
  return ((body && 'case' in body && body.case) || body) as PatientRecord;
}

/** Archive: a DELETE, which throws the service's sentence (or "Delete failed (status)") itself. */
export async function archivePatient(id: number): Promise<void> {
  await apiFetch(`/patients/${id}`, { method: 'DELETE' });
}

export async function archivePatients(ids: number[]): Promise<void> {
  await apiFetch('/patients/batch', { method: 'DELETE', body: JSON.stringify({ ids }) });
}

export function restorePatient(record: PatientRecord): Promise<PatientRecord> {
  return sendJson<PatientRecord>(
    'PUT',
    `/patients/${record.id}`,
    { client_id: record.client_id, status: 'active' },
    { fallback: phrase('Failed to save') },
  );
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

/** The clinician's sample case: the one they have, unless they ask for another. */
export async function createSampleCase({ another = false }: { another?: boolean } = {}): Promise<number> {
  const body = await sendJson<{ patient?: { id?: number } } | null>(
    'POST',
    '/onboarding/sample-case',
    another ? { another: true } : undefined,
    {
      fallback: phrase('Could not create the demo client.'),
    },
  );
  const id = body?.patient?.id;
  if (typeof id !== 'number') throw new Error(translate('Could not create the demo client.'));
  return id;
}

export async function importPastedCsv(csv: string): Promise<ImportResult> {
  return (await sendJson<ImportResult | null>('POST', '/patients/bulk-import', { csv }, { fallback: phrase('Import failed') })) ?? {};
}

export async function importVendorCsv(csv: string, timezone: string): Promise<ImportResult> {
  return (
    (await sendJson<ImportResult | null>(
      'POST',
      '/patients/simplepractice-import',
      { csv, timezone },
      { fallback: phrase('Import failed') },
    )) ?? {}
  );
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
    throw new RequestError(translate('Could not read that export.'), 0, null);
  }
  if (!response.ok) throw await refusal(response, 'Could not read that export.');
  const body = (await readBody(response)) as Partial<ZipReview> | null;
  return {
    clients: Array.isArray(body?.clients) ? body.clients : [],
    psy_note_count: Number(body?.psy_note_count ?? 0),
    unreadable: Array.isArray(body?.unreadable) ? body.unreadable : [],
    truncated: typeof body?.truncated === 'string' && body.truncated ? body.truncated : null,
  };
}

export async function applyVendorZip(clients: ZipClient[]): Promise<ImportResult> {
  return (
    (await sendJson<ImportResult | null>('POST', '/migration/simplepractice/apply', { clients }, { fallback: phrase('Import failed.') })) ??
    {}
  );
}
