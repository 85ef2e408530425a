import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import {
  ApiError,
  badRequest,
  bodyOf,
  idField,
  idParam,
  integerField,
  queryOf,
  sendDataStream,
  text,
  type Fields,
} from '../http.js';
import { getPatient } from '../patients/store.js';
import { withNoteRules } from '../sessions/noteCheck.js';
import { checkAgainstSource, learnTemplate, splitSections, workspaceInput, workspaceTask } from './drafting.js';
import { diarize, NO_WORDS, transcribeTurns } from '../shared/speech.js';
import {
  addChunk,
  addProcessNote,
  addTemplate,
  addTranscript,
  CHUNK_BYTES,
  deleteDraft,
  deleteTemplate,
  deleteTranscript,
  findTemplate,
  getDraft,
  listProcessNotes,
  listTemplates,
  listTranscripts,
  MAX_NOTE,
  recordingConsent,
  setRecordingConsent,
  putDraft,
  startUpload,
  dropExpiredUploads,
  dropRecording,
  readRecording,
  UPLOAD_LIFETIME_MS,
  uploadState,
} from './store.js';

const MODALITY_TEMPLATES = [
  { id: 'cbt', name: 'CBT', focus: 'Thoughts, feelings and behaviours; homework review; cognitive restructuring.' },
  { id: 'dbt', name: 'DBT', focus: 'Diary card, target behaviours, skills taught and practiced.' },
  { id: 'emdr', name: 'EMDR', focus: 'Phase, target memory, SUD and VOC ratings, closure.' },
  { id: 'eft', name: 'EFT', focus: 'Negative cycle, primary emotions, enactments.' },
  { id: 'act', name: 'ACT', focus: 'Values, defusion, acceptance and committed action.' },
  { id: 'mi', name: 'Motivational Interviewing', focus: 'Change talk, ambivalence, readiness ruler.' },
];

const optionalId = (fields: Fields, key: string): number | null =>
  fields[key] === undefined || fields[key] === null || fields[key] === '' ? null : idField(fields, key);

/** "?session_id=" narrows a chart's list to one note; absent or empty lists them all. */
const sessionQuery = (request: FastifyRequest): number | null => optionalId(queryOf(request), 'session_id');

function draftKey(request: FastifyRequest): string {
  const key = (request.params as { key?: string }).key ?? '';
  if (!/^[A-Za-z0-9._:-]{1,200}$/.test(key)) throw badRequest('That draft key is not valid.');
  return key;
}

function uploadId(request: FastifyRequest): string {
  const id = (request.params as { uploadId?: string }).uploadId ?? '';
  if (!/^[0-9a-f]{32}$/.test(id)) throw badRequest('That upload is not valid.');
  return id;
}

/**
 * The drafting desk: streamed drafts, source checks, learned templates, cloud drafts, audio that
 * arrives in pieces, transcripts and process notes. Client speech travels only in bodies: no
 * path or query here carries it, and nothing here logs a body.
 */
export const routes: FastifyPluginAsync = async (app) => {
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');

  let sweep: NodeJS.Timeout | undefined;
  app.addHook('onReady', async () => {
    dropExpiredUploads(app.db);
    sweep = setInterval(() => dropExpiredUploads(app.db), UPLOAD_LIFETIME_MS / 6);
    sweep.unref();
  });
  app.addHook('onClose', async () => clearInterval(sweep));

  app.addContentTypeParser(
    'application/octet-stream',
    { parseAs: 'buffer', bodyLimit: CHUNK_BYTES },
    (_request, body, done) => done(null, body),
  );

  // --- generation ------------------------------------------------------------------------------

  app.post('/ai/workspace', { bodyLimit: 4 * 1024 * 1024 }, async (request, reply) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const patientId = optionalId(body, 'patientId');
    if (patientId !== null) getPatient(app.db, therapistId, patientId);
    const templateId = optionalId(body, 'customTemplateId');
    const template = templateId === null ? null : findTemplate(app.db, therapistId, templateId);
    const input = workspaceInput(body, template);
    if (!input.source.trim()) throw badRequest('Please enter at least a presenting problem or session notes.');
    const task = workspaceTask(input);
    const stream = app.ai.stream(task.messages, { compose: task.compose });
    async function* events() {
      yield { heartbeat: true };
      let raw = '';
      for await (const part of stream) {
        raw += part;
        yield { text: part };
      }
      yield { done: true, sections: splitSections(raw) };
    }
    return sendDataStream(reply, events());
  });

  app.post('/ai/note-check', { bodyLimit: 4 * 1024 * 1024 }, async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const patientId = optionalId(body, 'patientId');
    if (patientId !== null) getPatient(app.db, therapistId, patientId);
    const noteText = text(body, 'noteText', { max: MAX_NOTE });
    if (!noteText) throw badRequest('There is no note to check yet.');
    const grounded = checkAgainstSource(
      noteText,
      text(body, 'sourceText', { max: MAX_NOTE * 2 }),
      text(body, 'sourceType'),
    );
    // The note editor sends its sections too, and gets the documentation rules before the source.
    return body.sections === undefined ? grounded : withNoteRules(app.ai, body, noteText, grounded);
  });

  // --- templates -------------------------------------------------------------------------------

  app.get('/ai/note-templates', async (request) => ({ templates: listTemplates(app.db, me(request)) }));

  app.post('/ai/note-templates/infer', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const name = text(body, 'name', { max: 80 });
    const example = text(body, 'example', { max: 20_000 });
    if (!name) throw badRequest('Give the template a name.');
    if (example.length < 80) throw badRequest('Paste an example of at least 80 characters.');
    const learned = learnTemplate(example);
    if (!learned.sections.length)
      throw badRequest(
        'No section headings were found in the example. Put each heading on its own line, followed by a colon.',
      );
    return { template: addTemplate(app.db, therapistId, name, learned.baseFormat, learned.sections) };
  });

  app.delete('/ai/note-templates/:id', async (request, reply) => {
    deleteTemplate(app.db, me(request), idParam(request));
    return reply.code(204).send();
  });

  app.get('/ai/modality-templates', async (request) => {
    me(request);
    return { templates: MODALITY_TEMPLATES };
  });

  // --- cloud drafts ----------------------------------------------------------------------------

  app.get('/session-note-drafts/:key', async (request) => getDraft(app.db, me(request), draftKey(request)));

  app.put('/session-note-drafts/:key', { bodyLimit: 2 * 1024 * 1024 }, async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    return putDraft(app.db, therapistId, draftKey(request), optionalId(body, 'patient_id'), body.draft);
  });

  app.delete('/session-note-drafts/:key', async (request, reply) => {
    deleteDraft(app.db, me(request), draftKey(request));
    return reply.code(204).send();
  });

  // --- audio -----------------------------------------------------------------------------------

  app.post('/ai/audio-uploads', async (request, reply) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const size = integerField(body, 'size', 0, Number.MAX_SAFE_INTEGER);
    if (size === null) throw badRequest('"size" is required.');
    const duration =
      body.duration_seconds === undefined || body.duration_seconds === null ? null : Number(body.duration_seconds);
    if (duration !== null && !(Number.isFinite(duration) && duration >= 0))
      throw badRequest('"duration_seconds" must be a number.');
    reply.code(201);
    return startUpload(app.db, therapistId, size, text(body, 'mime_type'), duration);
  });

  app.get('/ai/audio-uploads/:uploadId', async (request) => uploadState(app.db, me(request), uploadId(request)));

  app.put('/ai/audio-uploads/:uploadId', async (request) => {
    const therapistId = me(request);
    const offset = integerField(queryOf(request), 'offset', 0, Number.MAX_SAFE_INTEGER);
    if (offset === null) throw badRequest('"offset" is required.');
    if (!Buffer.isBuffer(request.body)) throw badRequest('Send the audio as application/octet-stream.');
    return addChunk(app.db, therapistId, uploadId(request), offset, request.body);
  });

  // The clinician discarded the recording: nothing of it stays until its lifetime ends.
  app.delete('/ai/audio-uploads/:uploadId', async (request, reply) => {
    dropRecording(app.db, me(request), uploadId(request));
    return reply.code(204).send();
  });

  app.post('/ai/audio-uploads/:uploadId/import', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const patientId = optionalId(body, 'patientId');
    if (patientId !== null) getPatient(app.db, therapistId, patientId);
    const id = uploadId(request);
    const separate = body.diarize === true || body.diarize === 'true';
    const { audio, mimeType } = readRecording(app.db, therapistId, id);
    // Only the speech service's answer ends the recording's stay; a failed try leaves it for the next.
    const heard = await transcribeTurns(audio, app.config.speechEndpoint, mimeType, separate).catch(
      (error: unknown) => {
        if (error instanceof ApiError && error.message === NO_WORDS) dropRecording(app.db, therapistId, id);
        throw error;
      },
    );
    dropRecording(app.db, therapistId, id);
    return {
      fileName: text(body, 'fileName') || 'recording',
      transcript: heard.text,
      workspaceFields: { sessionNotes: heard.text },
      diarization: diarize(heard.turns, separate),
    };
  });

  // --- process notes and transcripts -----------------------------------------------------------

  app.get('/patients/:id/sessions/process-notes', async (request) => ({
    notes: listProcessNotes(app.db, me(request), idParam(request)),
  }));

  app.post('/patients/:id/sessions/process-notes', { bodyLimit: 2 * 1024 * 1024 }, async (request, reply) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const note = addProcessNote(app.db, therapistId, idParam(request), {
      body: text(body, 'body', { max: MAX_NOTE, trim: false }),
      source: text(body, 'source', { max: 80 }),
      summary: text(body, 'summary', { max: 400 }),
      sessionId: optionalId(body, 'session_id'),
      convertedSessionId: optionalId(body, 'converted_session_id'),
    });
    reply.code(201);
    return { note };
  });

  app.get('/patients/:id/sessions/transcripts', async (request) => ({
    transcripts: listTranscripts(app.db, me(request), idParam(request), sessionQuery(request)),
  }));

  app.post('/patients/:id/sessions/transcripts', { bodyLimit: 2 * 1024 * 1024 }, async (request, reply) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    const saved = addTranscript(app.db, therapistId, idParam(request), {
      body: text(body, 'body', { max: MAX_NOTE * 2, trim: false }),
      source: text(body, 'source', { max: 20 }),
      mode: text(body, 'retention_mode', { max: 20 }),
      reason: text(body, 'retention_reason', { max: 1000 }),
      sessionId: optionalId(body, 'session_id'),
    });
    reply.code(201);
    return { ok: true, ...saved };
  });

  app.delete('/patients/:id/sessions/transcripts/:transcriptId', async (request) =>
    deleteTranscript(app.db, me(request), idParam(request), idParam(request, 'transcriptId')),
  );

  app.get('/patients/:id/recording-consent', async (request) => ({
    consent: recordingConsent(app.db, me(request), idParam(request)),
  }));

  app.post('/patients/:id/recording-consent', async (request) => {
    const therapistId = me(request);
    const consent = bodyOf(request).consent;
    if (typeof consent !== 'boolean') throw badRequest('"consent" must be true or false.');
    return { consent: setRecordingConsent(app.db, therapistId, idParam(request), consent) };
  });
};
