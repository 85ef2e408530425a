import { apiFetch, apiUpload, getJson, readBody, refusal, RequestError, request, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { readDataStream } from '../../core/lib/dataStream';
import { readClinicalText, removeClinicalText } from '../../core/lib/clinicalStorage';
import type { WorkspaceDraft } from './draft.logic';
import { sectionsFromRaw, type Sections } from './note.logic';
import type { IntakeImport } from './import.logic';
import type { SourceCheckAnswer } from './review.logic';
import { extensionOf, type Recording } from '../../core/lib/audio';
import {
  newerNotes,
  parseLocalNotes,
  telehealthDraftKey,
  telehealthLocalKey,
  telehealthNotesOf,
  type TelehealthNotes,
} from './telehealth.logic';

export const scribeKeys = {
  all: ['scribe'] as const,
  templates: () => ['scribe', 'templates'] as const,
  processNotes: (patientId: number) => ['scribe', 'process-notes', patientId] as const,
  consent: (patientId: number) => ['scribe', 'consent', patientId] as const,
  clients: () => ['scribe', 'clients'] as const,
  telehealthNotes: (patientId: number) => ['scribe', 'telehealth-notes', patientId] as const,
};

export interface ClientOption {
  id: number;
  display_name?: string | null;
  first_name?: string | null;
  last_name?: string | null;
  client_id?: string | null;
  case_type?: string | null;
  client_type?: string | null;
}

export const fetchClients = (signal?: AbortSignal) =>
  getJson<ClientOption[]>('/patients', { fallback: phrase('Unable to load clients'), signal });

export interface Template {
  id: number;
  name: string;
  base_format: string;
  sections?: string[];
}

export const fetchTemplates = () =>
  getJson<{ templates?: Template[] }>('/ai/note-templates', { fallback: phrase('Could not load your note templates.') }).then(
    (body) => body.templates ?? [],
  );

export const learnTemplate = (name: string, example: string) =>
  sendJson<{ template: Template }>(
    'POST',
    '/ai/note-templates/infer',
    { name, example },
    {
      fallback: phrase('Nuvo could not learn that template.'),
    },
  ).then((body) => body.template);

export async function removeTemplate(id: number): Promise<void> {
  await apiFetch(`/ai/note-templates/${id}`, { method: 'DELETE' });
}

// --- generation ------------------------------------------------------------------------------

export interface GenerateCallbacks {
  onHeartbeat?: () => void;
  onText?: (textSoFar: string) => void;
  signal?: AbortSignal;
}

/** The streamed draft; the final sections, else the raw text split at its markers. */
export async function generateDraft(
  body: Record<string, unknown>,
  callbacks: GenerateCallbacks = {},
): Promise<{ sections: Sections; raw: string }> {
  const response = await request(
    '/ai/workspace',
    { method: 'POST', body: JSON.stringify(body) },
    {
      fallback: phrase('Something went wrong'),
      signal: callbacks.signal,
    },
  );
  let sections: Sections | null = null;
  const raw = await readDataStream(response, {
    signal: callbacks.signal,
    onText: callbacks.onText,
    onEvent: (event) => {
      if (event.heartbeat === true) callbacks.onHeartbeat?.();
      if (event.sections && typeof event.sections === 'object') sections = event.sections as Sections;
    },
  });
  return { sections: sections ?? sectionsFromRaw(raw), raw };
}

export const checkSource = (body: Record<string, unknown>) =>
  sendJson<SourceCheckAnswer>('POST', '/ai/note-check', body, { fallback: phrase('Could not check the draft against its source.') });

// --- cloud drafts ----------------------------------------------------------------------------

const draftPath = (key: string) => `/session-note-drafts/${encodeURIComponent(key)}`;

/** The cloud copy; null when there is none, "unreachable" when the service cannot say. */
export async function fetchCloudDraft(key: string): Promise<{ draft: WorkspaceDraft; savedAt: string } | null | 'unreachable'> {
  try {
    const response = await apiFetch(draftPath(key));
    if (response.status === 404) return null;
    if (!response.ok) return 'unreachable';
    const body = (await readBody(response)) as { draft?: WorkspaceDraft; saved_at?: string } | null;
    return body?.draft ? { draft: body.draft, savedAt: body.saved_at ?? body.draft.savedAt } : null;
  } catch {
    return 'unreachable';
  }
}

export const saveCloudDraft = (key: string, draft: WorkspaceDraft) =>
  sendJson<{ saved_at: string }>(
    'PUT',
    draftPath(key),
    { patient_id: draft.linkedPatientId, draft },
    {
      fallback: phrase('Saved offline'),
    },
  );

export async function deleteCloudDraft(key: string): Promise<void> {
  try {
    await apiFetch(draftPath(key), { method: 'DELETE' });
  } catch {
    // A cloud copy left behind is replaced by the next save; it never blocks starting over.
  }
}

/** The telehealth room's notes for a client, the newer of the cloud and local copies; none when neither has words. */
export async function fetchTelehealthNotes(patientId: number): Promise<TelehealthNotes | null> {
  const local = parseLocalNotes(readClinicalText(telehealthLocalKey(patientId)));
  let cloud: TelehealthNotes | null = null;
  try {
    const response = await apiFetch(draftPath(telehealthDraftKey(patientId)));
    if (response.ok) cloud = telehealthNotesOf(((await readBody(response)) as { draft?: unknown } | null)?.draft);
  } catch {
    // Unreachable: the local copy is still offered.
  }
  return newerNotes(cloud, local);
}

/** Forgets both copies once merged; false when the cloud copy could not be deleted. */
export async function clearTelehealthNotes(patientId: number): Promise<boolean> {
  removeClinicalText(telehealthLocalKey(patientId));
  try {
    await apiFetch(draftPath(telehealthDraftKey(patientId)), { method: 'DELETE' });
    return true;
  } catch (error) {
    return error instanceof RequestError && error.status === 404;
  }
}

// --- charts ----------------------------------------------------------------------------------

export const createClient = (body: Record<string, unknown>) =>
  sendJson<{ id: number }>('POST', '/patients', body, { fallback: phrase('Failed to save') });

export const updateClient = (id: number, body: Record<string, unknown>) =>
  sendJson<{ id: number }>('PUT', `/patients/${id}`, body, { fallback: phrase('Failed to save') });

export const saveSessionNote = (patientId: number, body: Record<string, unknown>) =>
  sendJson<{ id: number }>('POST', `/patients/${patientId}/sessions`, body, {
    fallback: phrase('Failed to save the linked session note'),
  });

export const saveProcessNote = (patientId: number, body: Record<string, unknown>) =>
  sendJson<{ note: ProcessNote }>('POST', `/patients/${patientId}/sessions/process-notes`, body, {
    fallback: phrase('Could not save the process note.'),
  });

export interface ProcessNote {
  id: number;
  body: string;
  summary: string;
  source: string;
  created_at: string;
}

export const fetchProcessNotes = (patientId: number) =>
  getJson<{ notes?: ProcessNote[] }>(`/patients/${patientId}/sessions/process-notes`, {
    fallback: phrase('Could not load process notes.'),
  }).then((body) => (body.notes ?? []).slice(0, 50));

export const saveTranscript = (patientId: number, body: Record<string, unknown>) =>
  sendJson<unknown>('POST', `/patients/${patientId}/sessions/transcripts`, body, {
    fallback: phrase('Could not keep the transcript.'),
  });

export const fetchConsent = (patientId: number) =>
  getJson<{ consent?: boolean }>(`/patients/${patientId}/recording-consent`, {
    fallback: phrase('Could not load recording consent.'),
  }).then((body) => body.consent === true);

export const saveConsent = (patientId: number, consent: boolean) =>
  sendJson<{ consent: boolean }>(
    'POST',
    `/patients/${patientId}/recording-consent`,
    { consent },
    {
      fallback: phrase('Could not save recording consent.'),
    },
  );

// --- audio -----------------------------------------------------------------------------------

export interface AudioImport extends IntakeImport {
  fileName?: string;
  transcript?: string;
  workspaceFields?: Record<string, string>;
  diarization?: { enabled?: boolean; fallback?: boolean; segments?: { speaker: string; text: string }[]; speakerLabels?: string[] };
}

export interface UploadProgress {
  sent: number;
  total: number;
  /** The connection dropped; the upload is waiting to resume. */
  retrying: boolean;
}

const PIECE = 1024 * 1024;
const RETRIES = 6;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Sends a recording in pieces. A piece lost to a dropped connection is sent again from the count
 * the service says it has, so nothing is sent twice and a long session is not started over.
 */
export async function uploadRecording(
  blob: Blob,
  options: {
    durationSeconds: number | null;
    onProgress?: (progress: UploadProgress) => void;
    signal?: AbortSignal;
    /** An upload of this same recording begun earlier: it goes on from what the service holds. */
    resume?: string | null;
    /** The upload's id as soon as the service gives it, so a later try can resume it. */
    onStarted?: (id: string) => void;
  },
): Promise<string> {
  const start =
    (options.resume ? await heldUpload(options.resume) : null) ??
    (await sendJson<{ id: string; received: number; chunk_bytes?: number }>(
      'POST',
      '/ai/audio-uploads',
      { size: blob.size, mime_type: blob.type || 'audio/webm', duration_seconds: options.durationSeconds },
      { fallback: phrase('Something went wrong transcribing the session.') },
    ));
  options.onStarted?.(start.id);
  const piece = Math.min(PIECE, start.chunk_bytes ?? PIECE);
  let received = start.received;
  let failures = 0;
  while (received < blob.size) {
    if (options.signal?.aborted) throw new DOMException('The upload was stopped.', 'AbortError');
    options.onProgress?.({ sent: received, total: blob.size, retrying: failures > 0 });
    try {
      const response = await apiUpload(
        `/ai/audio-uploads/${start.id}?offset=${received}`,
        new Blob([blob.slice(received, received + piece)], { type: 'application/octet-stream' }),
        'PUT',
      );
      const body = (await readBody(response.clone()).catch(() => null)) as { received?: number } | null;
      if (response.ok || response.status === 409) {
        if (typeof body?.received !== 'number') throw new Error('no count');
        received = body.received;
        failures = 0;
        continue;
      }
      throw await refusal(response, 'Something went wrong transcribing the session.');
    } catch (error) {
      if (error instanceof RequestError && error.status !== 0) throw error;
      failures += 1;
      if (failures > RETRIES) throw new RequestError(translate('The upload kept failing. Check your connection and try again.'), 0, null);
      options.onProgress?.({ sent: received, total: blob.size, retrying: true });
      await pause(Math.min(4000, 250 * 2 ** failures));
      // Ask where the service stands: the lost piece may have arrived after all.
      try {
        const state = await getJson<{ received: number }>(`/ai/audio-uploads/${start.id}`, { fallback: 'x' });
        received = state.received;
      } catch {
        // Still offline: the next try asks again.
      }
    }
  }
  options.onProgress?.({ sent: blob.size, total: blob.size, retrying: false });
  return start.id;
}

/** What the service still holds of an earlier upload; null once it is gone (transcribed or expired). */
async function heldUpload(id: string): Promise<{ id: string; received: number; chunk_bytes?: number } | null> {
  try {
    const state = await getJson<{ received: number }>(`/ai/audio-uploads/${id}`, {
      fallback: phrase('Something went wrong transcribing the session.'),
    });
    return { id, received: state.received };
  } catch (error) {
    if (error instanceof RequestError && error.status === 404) return null;
    throw error;
  }
}

/** Lets the service forget an upload the clinician discarded; it would expire by itself anyway. */
export const discardUpload = (id: string) => apiFetch(`/ai/audio-uploads/${id}`, { method: 'DELETE' }).catch(() => undefined);

export const importRecording = (uploadId: string, body: Record<string, unknown>) =>
  sendJson<AudioImport>('POST', `/ai/audio-uploads/${uploadId}/import`, body, {
    fallback: phrase('Something went wrong transcribing the session.'),
  });

/**
 * A recording the page keeps until its words are back, so a failed transcription is tried again
 * without recording or choosing the file again. `uploadId` is the service's copy once one exists.
 */
export interface HeldRecording {
  blob: Blob;
  seconds: number | null;
  fileName: string;
  uploadId: string | null;
}

/** Holds a finished recording; the file name's ending follows the recorder's container, since a phone may give MP4 or Ogg. */
export const holdRecording = (recording: Recording, name: string): HeldRecording => ({
  blob: recording.blob,
  seconds: recording.seconds,
  fileName: `${name}.${extensionOf(recording.type)}`,
  uploadId: null,
});

/**
 * Has a held recording transcribed. The service keeps a finished upload until it has been
 * transcribed, so a retry goes on with the service's copy (sending only what it lacks) and only
 * sends the recording again once that copy has expired.
 */
export async function transcribeHeld(
  held: HeldRecording,
  body: Record<string, unknown>,
  onProgress: (progress: UploadProgress) => void,
): Promise<AudioImport> {
  const id = await uploadRecording(held.blob, {
    durationSeconds: held.seconds,
    onProgress,
    resume: held.uploadId,
    onStarted: (started) => (held.uploadId = started),
  });
  return importRecording(id, { ...body, fileName: held.fileName });
}

/** One intake document, read by the service into intake fields; the file goes as it is (HEIC already converted). */
export async function importIntakeDocument(file: File): Promise<IntakeImport> {
  const form = new FormData();
  form.append('file', file, file.name);
  let response: Response;
  try {
    response = await apiUpload('/ai/intake-import', form);
  } catch {
    throw new Error(translate('Nuvo could not read that intake document.'));
  }
  if (!response.ok) throw await refusal(response, phrase('Nuvo could not read that intake document.'));
  const body = (await readBody(response)) as IntakeImport | null;
  return body && typeof body === 'object' ? body : {};
}
