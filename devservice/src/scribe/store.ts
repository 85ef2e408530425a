import { randomBytes } from 'node:crypto';
import type { Db } from '../db.js';
import { ApiError, badRequest, conflict, notFound, type Fields } from '../http.js';
import { getPatient } from '../patients/store.js';

const nowIso = () => new Date().toISOString();
export const MAX_NOTE = 200_000;
export const MAX_DRAFT = 1_000_000;
export const MAX_AUDIO_BYTES = 200 * 1024 * 1024;
export const MAX_AUDIO_SECONDS = 3 * 60 * 60;
export const CHUNK_BYTES = 4 * 1024 * 1024;

/** A session id sent with a record must be one of that chart's sessions. */
function checkSession(db: Db, patientId: number, sessionId: number | null): number | null {
  if (sessionId === null) return null;
  const row = db.prepare('SELECT id FROM patient_sessions WHERE id = ? AND patient_id = ?').get(sessionId, patientId);
  if (!row) throw badRequest('That session is not on this chart.');
  return sessionId;
}

// ---------------------------------------------------------------------------------------------
// Process notes

export function listProcessNotes(db: Db, therapistId: number, patientId: number): Fields[] {
  getPatient(db, therapistId, patientId);
  return db
    .prepare(
      `SELECT id, patient_id, body, source, summary, session_id, converted_session_id, created_at
       FROM scribe_process_notes WHERE patient_id = ? ORDER BY id DESC LIMIT 50`,
    )
    .all(patientId) as Fields[];
}

export function addProcessNote(
  db: Db,
  therapistId: number,
  patientId: number,
  note: { body: string; source: string; summary: string; sessionId: number | null; convertedSessionId: number | null },
): Fields {
  getPatient(db, therapistId, patientId);
  if (!note.body.trim()) throw badRequest('Write your process note first.');
  const summary = note.summary || note.body.replace(/\s+/g, ' ').trim().slice(0, 240);
  const result = db
    .prepare(
      `INSERT INTO scribe_process_notes (therapist_id, patient_id, body, source, summary, session_id, converted_session_id, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      patientId,
      note.body,
      note.source || 'workspace_process_note',
      summary,
      checkSession(db, patientId, note.sessionId),
      checkSession(db, patientId, note.convertedSessionId),
      nowIso(),
    );
  return db.prepare('SELECT * FROM scribe_process_notes WHERE id = ?').get(result.lastInsertRowid) as Fields;
}

// ---------------------------------------------------------------------------------------------
// Transcripts

export const TRANSCRIPT_SOURCES = ['live', 'dictate', 'upload'] as const;
export const RETENTION_MODES = ['until_signed', 'retained'] as const;

/**
 * A transcript kept "until signed" loses its words for good once its note carries a signature.
 * The row stays, dated with the signature, so the note still shows that a source existed.
 */
function clearSignedTranscripts(db: Db, patientId: number): void {
  db.prepare(
    `UPDATE scribe_transcripts
        SET body = '', deleted_at = (SELECT signed_at FROM patient_sessions WHERE id = scribe_transcripts.session_id)
      WHERE patient_id = ? AND retention_mode = 'until_signed' AND deleted_at IS NULL
        AND session_id IN (SELECT id FROM patient_sessions WHERE patient_id = ? AND signed_at IS NOT NULL)`,
  ).run(patientId, patientId);
}

/** The chart's transcripts, newest first; only one session's when `sessionId` is given. */
export function listTranscripts(
  db: Db,
  therapistId: number,
  patientId: number,
  sessionId: number | null = null,
): Fields[] {
  getPatient(db, therapistId, patientId);
  clearSignedTranscripts(db, patientId);
  const rows = db
    .prepare(
      `SELECT id, patient_id, session_id, body, source, retention_mode, retention_reason, created_at, deleted_at
       FROM scribe_transcripts WHERE patient_id = ? AND (? IS NULL OR session_id = ?) ORDER BY id DESC`,
    )
    .all(patientId, sessionId, sessionId) as Fields[];
  return rows.map((row) => (row.deleted_at ? { ...row, body: null } : row));
}

export function addTranscript(
  db: Db,
  therapistId: number,
  patientId: number,
  input: { body: string; source: string; mode: string; reason: string; sessionId: number | null },
): Fields {
  getPatient(db, therapistId, patientId);
  if (!input.body.trim()) throw badRequest('The transcript is empty.');
  if (!(TRANSCRIPT_SOURCES as readonly string[]).includes(input.source))
    throw badRequest('"source" must be live, dictate or upload.');
  if (!(RETENTION_MODES as readonly string[]).includes(input.mode))
    throw badRequest('"retention_mode" must be until_signed or retained.');
  if (input.mode === 'retained' && !input.reason.trim())
    throw badRequest('Add a reason before retaining a verbatim transcript.');
  if (input.mode === 'until_signed' && input.sessionId === null)
    throw badRequest('A transcript kept until signature needs its session.');
  const result = db
    .prepare(
      `INSERT INTO scribe_transcripts (therapist_id, patient_id, session_id, body, source, retention_mode, retention_reason, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      patientId,
      checkSession(db, patientId, input.sessionId),
      input.body,
      input.source,
      input.mode,
      input.mode === 'retained' ? input.reason.trim() : '',
      nowIso(),
    );
  clearSignedTranscripts(db, patientId);
  return { id: Number(result.lastInsertRowid) };
}

/** Deletes a transcript's words by hand; the dated row stays. Deleting twice keeps the first date. */
export function deleteTranscript(db: Db, therapistId: number, patientId: number, id: number): { deleted_at: string } {
  getPatient(db, therapistId, patientId);
  db.prepare(
    `UPDATE scribe_transcripts SET body = '', deleted_at = ? WHERE id = ? AND patient_id = ? AND deleted_at IS NULL`,
  ).run(nowIso(), id, patientId);
  const row = db
    .prepare('SELECT deleted_at FROM scribe_transcripts WHERE id = ? AND patient_id = ?')
    .get(id, patientId) as { deleted_at: string } | undefined;
  if (!row) throw notFound('Transcript not found.');
  return { deleted_at: row.deleted_at };
}

// ---------------------------------------------------------------------------------------------
// Templates

export interface Template {
  id: number;
  name: string;
  base_format: string;
  sections: string[];
}

const templateOf = (row: Fields): Template => ({
  id: Number(row.id),
  name: String(row.name),
  base_format: String(row.base_format),
  sections: JSON.parse(String(row.sections)) as string[],
});

export function listTemplates(db: Db, therapistId: number): Template[] {
  return (
    db.prepare('SELECT * FROM scribe_note_templates WHERE therapist_id = ? ORDER BY id').all(therapistId) as Fields[]
  ).map(templateOf);
}

export function findTemplate(db: Db, therapistId: number, id: number): Template | null {
  const row = db
    .prepare('SELECT * FROM scribe_note_templates WHERE id = ? AND therapist_id = ?')
    .get(id, therapistId) as Fields | undefined;
  return row ? templateOf(row) : null;
}

export function addTemplate(
  db: Db,
  therapistId: number,
  name: string,
  baseFormat: string,
  sections: string[],
): Template {
  const result = db
    .prepare(
      'INSERT INTO scribe_note_templates (therapist_id, name, base_format, sections, created_at) VALUES (?, ?, ?, ?, ?)',
    )
    .run(therapistId, name, baseFormat, JSON.stringify(sections), nowIso());
  return findTemplate(db, therapistId, Number(result.lastInsertRowid))!;
}

export function deleteTemplate(db: Db, therapistId: number, id: number): void {
  const result = db.prepare('DELETE FROM scribe_note_templates WHERE id = ? AND therapist_id = ?').run(id, therapistId);
  if (result.changes === 0) throw notFound('Template not found.');
}

// ---------------------------------------------------------------------------------------------
// Cloud drafts: one per clinician and key; nobody else's key is reachable.

export function getDraft(db: Db, therapistId: number, key: string): Fields {
  const row = db
    .prepare('SELECT draft, saved_at FROM scribe_drafts WHERE therapist_id = ? AND draft_key = ?')
    .get(therapistId, key) as { draft: string; saved_at: string } | undefined;
  if (!row) throw notFound('No draft saved.');
  return { draft: JSON.parse(row.draft) as unknown, saved_at: row.saved_at };
}

export function putDraft(db: Db, therapistId: number, key: string, patientId: number | null, draft: unknown): Fields {
  if (draft === null || typeof draft !== 'object' || Array.isArray(draft))
    throw badRequest('"draft" must be an object.');
  const text = JSON.stringify(draft);
  if (text.length > MAX_DRAFT) throw new ApiError(413, 'This draft is too large to save.');
  if (patientId !== null) getPatient(db, therapistId, patientId);
  const at = nowIso();
  db.prepare(
    `INSERT INTO scribe_drafts (therapist_id, draft_key, patient_id, draft, saved_at) VALUES (?, ?, ?, ?, ?)
     ON CONFLICT (therapist_id, draft_key) DO UPDATE SET patient_id = excluded.patient_id, draft = excluded.draft, saved_at = excluded.saved_at`,
  ).run(therapistId, key, patientId, text, at);
  return { saved_at: at };
}

export function deleteDraft(db: Db, therapistId: number, key: string): void {
  db.prepare('DELETE FROM scribe_drafts WHERE therapist_id = ? AND draft_key = ?').run(therapistId, key);
}

// ---------------------------------------------------------------------------------------------
// Audio arrives in pieces at stated offsets; a piece at the wrong offset is refused with the
// count received, so a client that lost its connection knows where to resume. A finished upload
// stays until it is transcribed, so a speech failure can be retried without sending it again,
// but never longer than its lifetime after the last piece arrived: it is the client's voice.

export const UPLOAD_LIFETIME_MS = 60 * 60 * 1000;

const expiryFrom = (at: Date) => new Date(at.getTime() + UPLOAD_LIFETIME_MS).toISOString();

/** Drops every upload past its lifetime, with its pieces. */
export function dropExpiredUploads(db: Db, at = new Date()): number {
  return db.prepare('DELETE FROM scribe_audio_uploads WHERE expires_at <= ?').run(at.toISOString()).changes;
}

/**
 * What one account may hold open at once: a few kept recordings (a retry after a failed
 * transcription, a second device) but not a pile of 200 MB reservations that fill the disk.
 */
export const MAX_OPEN_UPLOADS = 5;
export const MAX_OPEN_UPLOAD_BYTES = 3 * MAX_AUDIO_BYTES;
export const TOO_MANY_UPLOADS =
  'Too many recordings are waiting to upload. Finish or discard one, or wait an hour, then try again.';

const AUDIO_TYPES = /^audio\/(webm|mp4|ogg|wav|x-wav|mpeg|m4a|x-m4a|aac)(;.*)?$/;

export function startUpload(
  db: Db,
  therapistId: number,
  size: number,
  mimeType: string,
  duration: number | null,
): Fields {
  if (!AUDIO_TYPES.test(mimeType))
    throw badRequest('This file is not a recording Nuvo can read. Use WebM, MP4, M4A, OGG, MP3 or WAV audio.');
  if (size <= 0) throw badRequest('No audio was captured. Try again.');
  if (size > MAX_AUDIO_BYTES)
    throw new ApiError(413, 'This recording is larger than 200 MB. Upload a shorter or compressed recording.');
  if (duration !== null && duration > MAX_AUDIO_SECONDS)
    throw new ApiError(413, 'This recording is longer than 3 hours. Upload a shorter recording.');
  dropExpiredUploads(db);
  const open = db
    .prepare('SELECT COUNT(*) AS n, COALESCE(SUM(size), 0) AS bytes FROM scribe_audio_uploads WHERE therapist_id = ?')
    .get(therapistId) as { n: number; bytes: number };
  if (open.n >= MAX_OPEN_UPLOADS || open.bytes + size > MAX_OPEN_UPLOAD_BYTES) {
    throw new ApiError(429, TOO_MANY_UPLOADS);
  }
  const id = randomBytes(16).toString('hex');
  const now = new Date();
  db.prepare(
    `INSERT INTO scribe_audio_uploads (id, therapist_id, mime_type, size, duration_seconds, received, created_at, expires_at)
     VALUES (?, ?, ?, ?, ?, 0, ?, ?)`,
  ).run(id, therapistId, mimeType, size, duration, now.toISOString(), expiryFrom(now));
  return { id, received: 0, size, chunk_bytes: CHUNK_BYTES };
}

interface UploadRow {
  id: string;
  mime_type: string;
  size: number;
  received: number;
}

function uploadOf(db: Db, therapistId: number, id: string): UploadRow {
  const row = db
    .prepare(
      'SELECT id, mime_type, size, received FROM scribe_audio_uploads WHERE id = ? AND therapist_id = ? AND expires_at > ?',
    )
    .get(id, therapistId, nowIso()) as UploadRow | undefined;
  if (!row) throw notFound('This upload has expired. Start the upload again.');
  return row;
}

export function uploadState(db: Db, therapistId: number, id: string): Fields {
  const row = uploadOf(db, therapistId, id);
  return { id: row.id, received: row.received, size: row.size };
}

export function addChunk(db: Db, therapistId: number, id: string, offset: number, data: Buffer): Fields {
  return db.transaction(() => {
    const row = uploadOf(db, therapistId, id);
    if (offset !== row.received)
      throw conflict('offset_mismatch', 'The upload resumed at the wrong place.', { received: row.received });
    if (data.length === 0) throw badRequest('The piece is empty.');
    if (row.received + data.length > row.size)
      throw new ApiError(413, 'This upload is larger than the size it announced. Start the upload again.');
    db.prepare('INSERT INTO scribe_audio_chunks (upload_id, start, data) VALUES (?, ?, ?)').run(id, offset, data);
    const received = row.received + data.length;
    db.prepare('UPDATE scribe_audio_uploads SET received = ?, expires_at = ? WHERE id = ?').run(
      received,
      expiryFrom(new Date()),
      id,
    );
    return { id, received, size: row.size };
  })();
}

/** The whole recording, once every byte is in. It stays stored until `dropRecording`. */
export function readRecording(db: Db, therapistId: number, id: string): { audio: Buffer; mimeType: string } {
  const row = uploadOf(db, therapistId, id);
  if (row.received < row.size)
    throw conflict('incomplete', 'The recording has not finished uploading.', { received: row.received });
  const chunks = db.prepare('SELECT data FROM scribe_audio_chunks WHERE upload_id = ? ORDER BY start').all(id) as {
    data: Buffer;
  }[];
  return { audio: Buffer.concat(chunks.map((chunk) => chunk.data)), mimeType: row.mime_type };
}

/** Forgets a recording once its words are out; its pieces go with it. */
export function dropRecording(db: Db, therapistId: number, id: string): void {
  db.prepare('DELETE FROM scribe_audio_uploads WHERE id = ? AND therapist_id = ?').run(id, therapistId);
}

// ---------------------------------------------------------------------------------------------
// Recording consent, per chart

export function recordingConsent(db: Db, therapistId: number, patientId: number): boolean {
  getPatient(db, therapistId, patientId);
  const row = db.prepare('SELECT consent FROM scribe_recording_consent WHERE patient_id = ?').get(patientId) as
    { consent: number } | undefined;
  return row?.consent === 1;
}

export function setRecordingConsent(db: Db, therapistId: number, patientId: number, consent: boolean): boolean {
  getPatient(db, therapistId, patientId);
  db.prepare(
    `INSERT INTO scribe_recording_consent (patient_id, consent, updated_at) VALUES (?, ?, ?)
     ON CONFLICT (patient_id) DO UPDATE SET consent = excluded.consent, updated_at = excluded.updated_at`,
  ).run(patientId, consent ? 1 : 0, nowIso());
  return consent;
}
