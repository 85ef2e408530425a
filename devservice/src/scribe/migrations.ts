import type { Migration } from '../db.js';

/**
 * The drafting desk's own records: process notes and retained transcripts (kept outside the signed
 * note), learned note templates (their sections only, never the example), each clinician's cloud
 * drafts, and audio arriving in pieces so a dropped connection resumes where it stopped.
 */
export const migrations: readonly Migration[] = [
  {
    version: 110,
    name: 'scribe process notes, transcripts, templates, drafts, audio uploads and recording consent',
    up: `
    CREATE TABLE scribe_process_notes (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      body TEXT NOT NULL,
      source TEXT NOT NULL,
      summary TEXT NOT NULL,
      session_id INTEGER REFERENCES patient_sessions (id) ON DELETE SET NULL,
      converted_session_id INTEGER REFERENCES patient_sessions (id) ON DELETE SET NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX scribe_process_notes_patient ON scribe_process_notes (patient_id, id);
    CREATE TABLE scribe_transcripts (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      patient_id INTEGER NOT NULL REFERENCES patients (id) ON DELETE CASCADE,
      session_id INTEGER REFERENCES patient_sessions (id) ON DELETE CASCADE,
      body TEXT NOT NULL,
      source TEXT NOT NULL CHECK (source IN ('live', 'dictate', 'upload')),
      retention_mode TEXT NOT NULL CHECK (retention_mode IN ('until_signed', 'retained')),
      retention_reason TEXT NOT NULL DEFAULT '',
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE INDEX scribe_transcripts_patient ON scribe_transcripts (patient_id, id);
    CREATE TABLE scribe_note_templates (
      id INTEGER PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      name TEXT NOT NULL,
      base_format TEXT NOT NULL,
      sections TEXT NOT NULL,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE scribe_drafts (
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      draft_key TEXT NOT NULL,
      patient_id INTEGER,
      draft TEXT NOT NULL,
      saved_at TEXT NOT NULL,
      PRIMARY KEY (therapist_id, draft_key)
    ) STRICT;
    CREATE TABLE scribe_audio_uploads (
      id TEXT PRIMARY KEY,
      therapist_id INTEGER NOT NULL REFERENCES therapists (id) ON DELETE CASCADE,
      mime_type TEXT NOT NULL,
      size INTEGER NOT NULL,
      duration_seconds REAL,
      received INTEGER NOT NULL DEFAULT 0,
      created_at TEXT NOT NULL
    ) STRICT;
    CREATE TABLE scribe_audio_chunks (
      upload_id TEXT NOT NULL REFERENCES scribe_audio_uploads (id) ON DELETE CASCADE,
      start INTEGER NOT NULL,
      data BLOB NOT NULL,
      PRIMARY KEY (upload_id, start)
    ) STRICT;
    CREATE TABLE scribe_recording_consent (
      patient_id INTEGER PRIMARY KEY REFERENCES patients (id) ON DELETE CASCADE,
      consent INTEGER NOT NULL CHECK (consent IN (0, 1)),
      updated_at TEXT NOT NULL
    ) STRICT;
    `,
  },
  {
    version: 210,
    name: 'a deleted transcript leaves a dated record without its words',
    up: `
    ALTER TABLE scribe_transcripts ADD COLUMN deleted_at TEXT;
    CREATE INDEX scribe_transcripts_session ON scribe_transcripts (session_id);
    `,
  },
  {
    version: 340,
    name: 'an audio upload is kept until transcribed, for an hour after its last piece at most',
    up: `
    ALTER TABLE scribe_audio_uploads ADD COLUMN expires_at TEXT NOT NULL DEFAULT '';
    UPDATE scribe_audio_uploads SET expires_at = strftime('%Y-%m-%dT%H:%M:%fZ', created_at, '+1 hour');
    CREATE INDEX scribe_audio_uploads_expiry ON scribe_audio_uploads (expires_at);
    `,
  },
];
