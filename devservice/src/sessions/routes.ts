import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync } from 'fastify';
import { transcribe } from '../shared/speech.js';
import { findTherapist, isStaffAccount } from '../auth/records.js';
import { requireAccount } from '../auth/sessions.js';
import { textEvents } from '../ai/provider.js';
import {
  ApiError,
  badRequest,
  bodyOf,
  dateField,
  type Fields,
  idList,
  idParam,
  integerField,
  forbidden,
  queryOf,
  sendDataStream,
  text,
} from '../http.js';
import { idempotent } from '../idempotency.js';
import { getPatient } from '../patients/store.js';
import { autocomplete, riskScan, suggestCodes } from './aids.js';
import {
  analysisMessages,
  composeAnalysis,
  composePlan,
  dictatedSections,
  conversionMessages,
  convertSections,
  planMessages,
  VERBOSITIES,
  type Verbosity,
} from './noteAids.js';
import { isNoteFormat, sectionsOf, SECTIONS, textExport, type NoteFormat } from './notes.js';
import { clinicianZone } from '../shared/clinicianDay.js';
import { listPhrases } from './phrases.js';
import { decideSuggestion, enrichSession } from './enrich.js';
import {
  addAmendment,
  createSession,
  deleteSession,
  getSession,
  listSessions,
  sessionsForExport,
  setShared,
  updateSession,
} from './store.js';
import { bulkSign, cosignSession, decideCosign, unsignedSessions } from './queues.js';

const MAX_SCAN = 200_000;
const MAX_SECTION_TEXT = 60_000;

export const COSIGN_IS_CLINICAL = 'Only the supervising clinician can co-sign or return a note.';
/** A sections object from a body: string values only, each within bounds. */
function sectionsField(body: Fields, key: string): Record<string, string> | null {
  const value = body[key];
  if (value === undefined || value === null) return null;
  if (typeof value !== 'object' || Array.isArray(value)) throw badRequest(`"${key}" must be an object of texts.`);
  const out: Record<string, string> = {};
  for (const [name, text] of Object.entries(value as Fields)) {
    if (typeof text !== 'string') throw badRequest(`"${key}" must be an object of texts.`);
    if (text.length > MAX_SECTION_TEXT) throw badRequest(`"${key}" is too long.`);
    out[name] = text;
  }
  return out;
}

function formatField(body: Fields, key: string): NoteFormat {
  const value = text(body, key, { max: 20 }).toUpperCase();
  if (!isNoteFormat(value)) throw badRequest(`"${key}" must be one of SOAP, BIRP, DAP, GIRP, DMH_SIR.`);
  return value;
}

/** Model answers come under loose keys; keep only the target format's, as text. */
function pickSections(format: NoteFormat, answer: unknown): Record<string, string> {
  const fields = answer && typeof answer === 'object' ? (answer as Fields) : {};
  const nested = fields.converted && typeof fields.converted === 'object' ? (fields.converted as Fields) : fields;
  return Object.fromEntries(
    SECTIONS[format].map((section) => [
      section.key,
      typeof nested[section.key] === 'string' ? (nested[section.key] as string) : '',
    ]),
  );
}

/**
 * A chart's sessions and notes: saving and signing, amendments, sharing, the unsigned backlog
 * with bulk signing, the supervisor's co-sign queue, text exports and the editor's AI aids.
 */
export const routes: FastifyPluginAsync = async (app) => {
  const me = (request: Parameters<typeof requireAccount>[0]) => requireAccount(request, 'clinician');

  app.get('/patients/:id/sessions', async (request) => listSessions(app.db, me(request), idParam(request)));

  app.post('/patients/:id/sessions', async (request, reply) => {
    const accountId = me(request);
    // A phone's queued save replays with its key; the second arrival gets the first answer.
    return idempotent(app.db, request, reply, accountId, () => {
      const record = createSession(app.db, accountId, idParam(request), bodyOf(request));
      reply.code(201);
      return record;
    });
  });

  app.get('/patients/:id/sessions/export', async (request, reply) => {
    const accountId = me(request);
    const patientId = idParam(request);
    const query = queryOf(request);
    const sessionId = query.session_id ? integerField(query, 'session_id', 1, Number.MAX_SAFE_INTEGER) : null;
    const patient = getPatient(app.db, accountId, patientId);
    const sessions = sessionsForExport(app.db, accountId, patientId, {
      sessionId: sessionId ?? undefined,
      from: dateField(query, 'from'),
      to: dateField(query, 'to'),
    });
    if (!sessions.length) throw badRequest('No sessions to export with the selected date range.');
    const therapist = findTherapist(app.db, accountId);
    const body = textExport(
      {
        patientName: typeof patient.display_name === 'string' ? patient.display_name : patient.client_id,
        therapistName: therapist ? `${therapist.first_name} ${therapist.last_name}` : '',
        exportedAt: new Date().toISOString(),
        zone: clinicianZone(app.db, accountId),
      },
      sessions,
    );
    // Download only: never rendered by a browser, whatever the note holds.
    return reply
      .header('content-type', 'text/plain; charset=utf-8')
      .header('content-disposition', 'attachment; filename="notes.txt"')
      .header('cache-control', 'no-store')
      .send(body);
  });

  app.get('/patients/:id/sessions/:sessionId', async (request) =>
    getSession(app.db, me(request), idParam(request), idParam(request, 'sessionId')),
  );

  app.put('/patients/:id/sessions/:sessionId', async (request, reply) => {
    const accountId = me(request);
    return idempotent(app.db, request, reply, accountId, () =>
      updateSession(app.db, accountId, idParam(request), idParam(request, 'sessionId'), bodyOf(request)),
    );
  });

  app.delete('/patients/:id/sessions/:sessionId', async (request) => {
    deleteSession(app.db, me(request), idParam(request), idParam(request, 'sessionId'));
    return { deleted: true };
  });

  app.post('/patients/:id/sessions/:sessionId/amendments', async (request, reply) => {
    const body = bodyOf(request);
    const amendment = addAmendment(app.db, me(request), idParam(request), idParam(request, 'sessionId'), {
      text: text(body, 'amendment_text', { max: 20_000 }),
      reason: text(body, 'reason', { max: 500 }),
    });
    reply.code(201);
    return amendment;
  });

  app.post('/patients/:id/sessions/:sessionId/share', async (request) => {
    const therapistId = me(request);
    const body = bodyOf(request);
    if (typeof body.visible !== 'boolean') throw badRequest('"visible" must be true or false.');
    return setShared(app.db, therapistId, idParam(request), idParam(request, 'sessionId'), body.visible);
  });

  app.get('/sessions/unsigned', async (request) => ({ sessions: unsignedSessions(app.db, me(request)) }));

  app.post('/sessions/bulk-sign', async (request) =>
    bulkSign(app.db, me(request), idList(bodyOf(request), 'session_ids', 200)),
  );

  app.get('/practice/cosigns/:sessionId', async (request) =>
    cosignSession(app.db, me(request), idParam(request, 'sessionId')),
  );

  /** Co-signing is the supervising clinician's act; a staff admin is told so rather than "not found". */
  const cosigner = (request: Parameters<typeof requireAccount>[0]) => {
    const id = me(request);
    if (isStaffAccount(app.db, id)) throw forbidden(COSIGN_IS_CLINICAL);
    return id;
  };

  app.post('/practice/cosigns/:sessionId/cosign', async (request) =>
    decideCosign(app.db, cosigner(request), idParam(request, 'sessionId'), { approve: true, note: '' }),
  );

  app.post('/practice/cosigns/:sessionId/reject', async (request) =>
    decideCosign(app.db, cosigner(request), idParam(request, 'sessionId'), {
      approve: false,
      note: text(bodyOf(request), 'note', { max: 4000 }),
    }),
  );

  app.post('/ai/risk-scan', async (request) => {
    me(request);
    return { risks: riskScan(text(bodyOf(request), 'text', { max: MAX_SCAN, trim: false })) };
  });

  app.post('/ai/autocomplete', async (request) => {
    me(request);
    return { suggestion: autocomplete(text(bodyOf(request), 'textBefore', { max: MAX_SCAN, trim: false })) };
  });

  // Multipart only for dictation; one recording of at most 25 MB.
  await app.register(fastifyMultipart, { limits: { fileSize: 25 * 1024 * 1024, files: 1, fields: 8 } });

  app.post('/ai/dictate-session', async (request) => {
    me(request);
    if (!request.isMultipart()) throw badRequest('Send the recording as "audio".');
    let audio: Buffer | null = null;
    let type = 'audio/webm';
    let diarize = false;
    try {
      for await (const part of request.parts()) {
        if (part.type === 'file') {
          const bytes = await part.toBuffer();
          if (part.fieldname === 'audio') {
            audio = bytes;
            type = part.mimetype || type;
          }
        } else if (part.fieldname === 'diarize') diarize = part.value === 'true';
      }
    } catch (error) {
      const status = (error as { statusCode?: number }).statusCode;
      if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
      throw badRequest('The recording did not arrive whole. Try again.');
    }
    if (!audio || audio.length === 0) throw badRequest('No audio was captured. Try again.');
    const transcript = await transcribe(audio, app.config.speechEndpoint, type);
    return {
      transcript,
      // The stand-in cannot tell voices apart, and says so rather than guessing who spoke.
      diarization: { attempted: diarize, enabled: false },
      sections: dictatedSections(transcript),
    };
  });

  app.post('/ai/style/capture', async (request, reply) => {
    me(request);
    const body = bodyOf(request);
    for (const key of ['source', 'ai_draft', 'final_text']) text(body, key, { max: MAX_SECTION_TEXT, trim: false });
    // Nothing here learns a writing style yet; the capture is accepted and not kept.
    return reply.code(204).send();
  });

  app.get('/smart-phrases', async (request) => listPhrases(app.db, me(request)));

  app.post('/ai/convert-note', async (request) => {
    const accountId = me(request);
    const body = bodyOf(request);
    const target = formatField(body, 'targetFormat');
    const verbosity = (text(body, 'verbosity', { max: 20 }) || 'standard') as Verbosity;
    if (!VERBOSITIES.includes(verbosity)) throw badRequest('"verbosity" must be concise, standard or detailed.');
    // The editor sends what is on screen, which may be newer than what is stored.
    let from: NoteFormat;
    let sections = sectionsField(body, 'sections');
    if (sections) from = formatField(body, 'sourceFormat');
    else {
      const sessionId = integerField(body, 'sessionId', 1, Number.MAX_SAFE_INTEGER);
      if (sessionId === null) throw badRequest('Send the note to convert.');
      const owner = app.db.prepare('SELECT patient_id FROM patient_sessions WHERE id = ?').pluck().get(sessionId) as
        number | undefined;
      if (owner === undefined) throw new ApiError(404, 'Session not found');
      const stored = sectionsOf(getSession(app.db, accountId, owner, sessionId));
      from = stored.format;
      sections = Object.fromEntries(
        Object.entries(stored.sections).map(([k, v]) => [k, typeof v === 'string' ? v : '']),
      );
    }
    if (!Object.values(sections).some((value) => value.trim())) throw badRequest('There is no note text to convert.');
    if (app.ai.kind === 'endpoint') {
      const answer = await app.ai.complete(conversionMessages(from, sections, target, verbosity), {
        json: true,
        temperature: 0.2,
      });
      return { converted: pickSections(target, JSON.parse(answer)) };
    }
    return { converted: convertSections(from, sections, target, verbosity) };
  });

  app.post('/ai/analyze-notes', { bodyLimit: 2 * 1024 * 1024 }, async (request, reply) => {
    const accountId = me(request);
    const body = bodyOf(request);
    if (body.patientId !== undefined && body.patientId !== null)
      getPatient(app.db, accountId, integerField(body, 'patientId', 1, Number.MAX_SAFE_INTEGER) ?? 0);
    const input = {
      patientContext: text(body, 'patientContext', { max: 4000 }),
      noteFormat: text(body, 'noteFormat', { max: 20 }),
      sections: {
        subjective: text(body, 'subjective', { max: MAX_SECTION_TEXT }),
        objective: text(body, 'objective', { max: MAX_SECTION_TEXT }),
        assessment: text(body, 'assessment', { max: MAX_SECTION_TEXT }),
        plan: text(body, 'plan', { max: MAX_SECTION_TEXT }),
      },
      caseType: text(body, 'caseType', { max: 40 }),
      modality: text(body, 'therapeuticModality', { max: 80 }),
    };
    if (!Object.values(input.sections).some((value) => value))
      throw badRequest('Write the note first, then analyse it.');
    const stream = app.ai.stream(analysisMessages(input), { compose: () => composeAnalysis(input) });
    return sendDataStream(reply, textEvents(stream));
  });

  app.post('/ai/treatment-plan', { bodyLimit: 2 * 1024 * 1024 }, async (request, reply) => {
    me(request);
    const body = bodyOf(request);
    const input = {
      patientContext: text(body, 'patientContext', { max: 4000 }),
      diagnoses: text(body, 'diagnoses', { max: MAX_SECTION_TEXT }),
      sessionNotes: text(body, 'sessionNotes', { max: MAX_SCAN }),
      goals: text(body, 'goals', { max: MAX_SECTION_TEXT }),
    };
    if (!input.sessionNotes && !input.goals) throw badRequest('Write the note first, then draft a plan.');
    const stream = app.ai.stream(planMessages(input), { compose: () => composePlan(input) });
    return sendDataStream(reply, textEvents(stream));
  });

  const sessionIdOf = (body: Fields) => {
    const id = integerField(body, 'sessionId', 1, Number.MAX_SAFE_INTEGER);
    if (id === null) throw badRequest('"sessionId" is required.');
    return id;
  };

  app.post('/ai/enrich-session', async (request) => {
    const accountId = me(request);
    return enrichSession(app.db, accountId, sessionIdOf(bodyOf(request)));
  });

  for (const [path, status] of [
    ['accept', 'accepted'],
    ['dismiss', 'dismissed'],
  ] as const) {
    app.post(`/ai/enrich-session/${path}`, async (request) => {
      const accountId = me(request);
      const body = bodyOf(request);
      const suggestionId = integerField(body, 'suggestionId', 1, Number.MAX_SAFE_INTEGER);
      if (suggestionId === null) throw badRequest('"suggestionId" is required.');
      return decideSuggestion(app.db, accountId, sessionIdOf(body), suggestionId, status);
    });
  }

  app.post('/ai/suggest-codes', async (request) => {
    me(request);
    const body = bodyOf(request);
    const minutes = Number(body.durationMinutes);
    return suggestCodes({
      noteText: text(body, 'noteText', { max: MAX_SCAN, trim: false }),
      clientType: text(body, 'clientType', { max: 40 }),
      durationMinutes: Number.isFinite(minutes) ? minutes : 0,
      noteFormat: text(body, 'noteFormat', { max: 20 }),
    });
  });
};
