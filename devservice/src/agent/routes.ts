import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync } from 'fastify';
import { transcribe } from '../shared/speech.js';
import { createLink } from '../assessments/links.js';
import { requireAccount, requireClinician } from '../auth/sessions.js';
import {
  ApiError,
  badRequest,
  bodyOf,
  conflict,
  dateField,
  type Fields,
  idList,
  idParam,
  objectField,
  sendDataStream,
  text,
} from '../http.js';
import { idempotent } from '../idempotency.js';
import { getPatient } from '../patients/store.js';
import { createAppointments } from '../schedule/store.js';
import { scheduleProfile } from '../schedule/settings.js';
import { agentReply } from './agent.js';
import { chatImages } from './images.js';
import { textPdf } from './pdf.js';
import {
  actionKind,
  type Apply,
  addBackgroundTask,
  addFollowUp,
  addSupervisionItem,
  decide,
  deleteMemory,
  forgetSummary,
  getArtifact,
  memoryEnabled,
  memoryOverview,
  onboardingAnswers,
  profileOf,
  readMemory,
  saveOnboardingAnswer,
  saveProfile,
  writeMemory,
} from './store.js';

const MAX_MESSAGE = 8000;
const MAX_MEMORY = 20_000;
/** A dictated message is short: a few minutes of compressed speech. */
const MAX_DICTATION_BYTES = 10 * 1024 * 1024;
const NO_DICTATION = 'Dictation needs a speech service, which is not set up here. Type your message instead.';
/** Three images of up to 8 MB each, as data URLs (a third larger than the bytes). */
const CHAT_BODY_LIMIT = 36 * 1024 * 1024;

const optionalId = (value: unknown): number | null => {
  const n = typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value;
  return typeof n === 'number' && Number.isSafeInteger(n) && n > 0 ? n : null;
};

function actionIdOf(fields: Fields): string {
  const value = fields.actionId;
  const id = typeof value === 'number' ? String(value) : typeof value === 'string' ? value.trim() : '';
  if (!/^[A-Za-z0-9_-]{1,100}$/.test(id)) throw badRequest('"actionId" is missing.');
  return id;
}

function taskTitle(prompt: string): string {
  const line = prompt.replace(/\s+/g, ' ').trim();
  return line.length > 80 ? `${line.slice(0, 77)}…` : line;
}

/** The assistant: the chat stream, approvals applied once, memory, background hand-off, drafts. */
export const agentRoutes: FastifyPluginAsync = async (app) => {
  const apply: (therapistId: number) => Apply = (therapistId) => (kind, payload, decision) => {
    if (kind === 'book_appointment') {
      // "Book anyway" after the overlap was shown, as the schedule's own form allows.
      const [appointment] = createAppointments(app.db, therapistId, { ...payload, force: decision.force === true });
      return {
        appointment: {
          id: appointment?.id,
          display_name: appointment?.display_name,
          client_id: appointment?.client_id,
          scheduled_start: appointment?.scheduled_start,
          appointment_type: appointment?.appointment_type,
          time_zone: scheduleProfile(app.db, therapistId).time_zone,
        },
      };
    }
    if (kind === 'assessment_link') {
      createLink(app.db, therapistId, { patient_id: payload.patientId, template_type: payload.templateType });
      return { sent: 1 };
    }
    const ids = decision.selectedPatientIds as number[];
    for (const id of ids) createLink(app.db, therapistId, { patient_id: id, template_type: payload.assessmentType });
    return { sent: ids.length, spread: decision.spreadOption === 'spread' };
  };

  app.post('/agent/chat', { bodyLimit: CHAT_BODY_LIMIT }, async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    const fields = bodyOf(request);
    const message = text(fields, 'message', { max: MAX_MESSAGE });
    if (!message) throw badRequest('Enter a message first.');
    const patientId = fields.contextType === 'patient' ? optionalId(fields.contextId) : null;
    if (patientId !== null) getPatient(app.db, therapistId, patientId);
    const input = {
      message,
      patientId,
      pageContext: objectField(fields, 'pageContext'),
      responseStyle: text(fields, 'responseStyle', { max: 40 }) || 'balanced',
      images: chatImages(fields),
    };
    return sendDataStream(reply, agentReply(app, therapistId, input));
  });

  // Dictation into the composer: one short recording, answered with its words only.
  await app.register(fastifyMultipart, { limits: { fileSize: MAX_DICTATION_BYTES, files: 1, fields: 2 } });

  app.post('/agent/transcribe', async (request) => {
    requireAccount(request, 'clinician');
    if (!request.isMultipart()) throw badRequest('Send the recording as "audio".');
    let audio: Buffer | null = null;
    let type = 'audio/webm';
    try {
      for await (const part of request.parts()) {
        if (part.type === 'file' && part.fieldname === 'audio') {
          audio = await part.toBuffer();
          type = part.mimetype || type;
        } else if (part.type === 'file') await part.toBuffer();
      }
    } catch (error) {
      const status = (error as { statusCode?: number }).statusCode;
      if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
      throw badRequest('The recording did not arrive whole. Try again.');
    }
    if (!audio || audio.length === 0) throw badRequest('No audio was captured. Try again.');
    if (!/^audio\//.test(type)) throw badRequest('Send the recording as audio.');
    try {
      return { text: await transcribe(audio, app.config.speechEndpoint, type) };
    } catch (error) {
      if (error instanceof ApiError && error.status === 503) throw new ApiError(503, NO_DICTATION);
      throw error;
    }
  });

  app.post('/agent/confirm', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    return idempotent(app.db, request, reply, therapistId, () => {
      const fields = bodyOf(request);
      const id = actionIdOf(fields);
      if (typeof fields.approved !== 'boolean') throw badRequest('"approved" must be true or false.');
      if (fields.approved && actionKind(app.db, therapistId, id) === 'batch_assessments') {
        throw badRequest('Choose the clients for this batch first.');
      }
      return decide(app.db, therapistId, id, fields.approved, apply(therapistId), { force: fields.force === true });
    });
  });

  app.post('/agent/batch-assessments-confirm', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    return idempotent(app.db, request, reply, therapistId, () => {
      const fields = bodyOf(request);
      const id = actionIdOf(fields);
      if (actionKind(app.db, therapistId, id) !== 'batch_assessments')
        throw badRequest('That action is not a batch of assessments.');
      const selectedPatientIds = idList(fields, 'selectedPatientIds', 200);
      for (const patientId of selectedPatientIds) getPatient(app.db, therapistId, patientId);
      const spreadOption = fields.spreadOption === 'spread' ? 'spread' : 'now';
      return decide(app.db, therapistId, id, true, apply(therapistId), { selectedPatientIds, spreadOption });
    });
  });

  app.post('/assistant/actions/follow-up-task', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    return idempotent(app.db, request, reply, therapistId, () => {
      const fields = bodyOf(request);
      const description = text(fields, 'description', { max: 2000 });
      if (!description) throw badRequest('Describe the follow-up.');
      const taskType = text(fields, 'taskType', { max: 40 }) || 'follow_up';
      const task = addFollowUp(app.db, therapistId, {
        description,
        scheduledFor: dateField(fields, 'scheduledFor'),
        clientId: optionalId(fields.clientId),
        taskType,
      });
      reply.code(201);
      return { ok: true, task };
    });
  });

  app.post('/agent/tasks', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    return idempotent(app.db, request, reply, therapistId, () => {
      const fields = bodyOf(request);
      const context = objectField(fields, 'context');
      const direct = objectField(fields, 'directAction');
      let title: string;
      let prompt: string | null = null;
      if (Object.keys(direct).length > 0) {
        if (direct.type !== 'batch_assessments') throw badRequest('That background action is not supported.');
        const params = objectField(direct, 'params');
        const ids = idList(params, 'selectedPatientIds', 200);
        for (const id of ids) getPatient(app.db, therapistId, id);
        const type = text(params, 'assessmentType', { max: 40 }) || 'assessment';
        title = `Send ${type} to ${ids.length} client${ids.length === 1 ? '' : 's'}`;
      } else {
        prompt = text(fields, 'prompt', { max: MAX_MESSAGE });
        if (!prompt) throw badRequest('Describe the task.');
        title = taskTitle(prompt);
      }
      reply.code(201);
      return addBackgroundTask(app.db, therapistId, {
        title,
        prompt,
        directAction: Object.keys(direct).length > 0 ? direct : null,
        context,
      });
    });
  });

  app.post('/agent/trainee/supervision-items', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    return idempotent(app.db, request, reply, therapistId, () => {
      const fields = bodyOf(request);
      const title = text(fields, 'title', { max: 200 });
      const details = text(fields, 'details', { max: 2000 });
      // A quick one-line question is all title; the details may come later or never.
      if (!title) throw badRequest('A supervision item needs a title.');
      reply.code(201);
      return addSupervisionItem(app.db, therapistId, {
        title,
        details,
        patient_id: optionalId(fields.patient_id),
        priority: fields.priority === 'high' ? 'high' : 'normal',
        source: text(fields, 'source', { max: 40 }) || 'nuvo_chat',
      });
    });
  });

  app.get('/agent/artifacts/:id', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    const artifact = getArtifact(app.db, therapistId, idParam(request));
    const bytes = await textPdf(artifact.title, artifact.body);
    return reply
      .type('application/pdf')
      .header('content-disposition', 'attachment; filename="nuvo-document.pdf"')
      .header('cache-control', 'no-store')
      .send(Buffer.from(bytes));
  });

  // --- onboarding interview ---

  app.get('/assistant/state', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const profile = profileOf(app.db, therapistId);
    return { account: { onboarding: { completed: profile !== null } }, profile: profile ?? '' };
  });

  app.get('/onboarding/progress', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    return { answers: onboardingAnswers(app.db, therapistId) };
  });

  app.post('/onboarding/progress', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const fields = bodyOf(request);
    saveOnboardingAnswer(
      app.db,
      therapistId,
      text(fields, 'stage', { max: 40 }),
      text(fields, 'response', { max: MAX_MESSAGE }),
    );
    return { answers: onboardingAnswers(app.db, therapistId) };
  });

  app.post('/onboarding/soul', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const response = text(bodyOf(request), 'response', { max: 4 * MAX_MESSAGE });
    if (!response) throw badRequest('Tell me a little about how you work first.');
    saveProfile(app.db, therapistId, response);
    return { ok: true, message: 'Saved. Ready when you are.' };
  });

  // --- memory ---

  app.get('/memory/overview', async (request) => memoryOverview(app.db, requireClinician(request)));

  app.put('/memory/therapist', async (request) => {
    const therapistId = requireClinician(request);
    return {
      memory: writeMemory(
        app.db,
        therapistId,
        null,
        text(bodyOf(request), 'memory_md', { max: MAX_MEMORY, trim: false }),
      ),
    };
  });

  app.post('/memory/therapist/refresh', async (request) => {
    const therapistId = requireClinician(request);
    const current = readMemory(app.db, therapistId, null)?.memory_md ?? '';
    return { memory: writeMemory(app.db, therapistId, null, current, true) };
  });

  app.get('/memory/patient/:id', async (request) => {
    const therapistId = requireClinician(request);
    const patientId = idParam(request);
    getPatient(app.db, therapistId, patientId);
    const memory = readMemory(app.db, therapistId, patientId);
    return { enabled: memoryEnabled(app.db, therapistId), memory, needs_dream: memory === null };
  });

  // Forgetting stays open while memory is off; building or changing one does not.
  const memoryOn = (therapistId: number, patientId: number) => {
    getPatient(app.db, therapistId, patientId);
    if (!memoryEnabled(app.db, therapistId)) {
      throw conflict('memory_disabled', 'Memory is turned off. Turn on long-term memory in Settings to use it.');
    }
  };

  app.put('/memory/patient/:id', async (request) => {
    const therapistId = requireClinician(request);
    memoryOn(therapistId, idParam(request));
    const memory = text(bodyOf(request), 'memory_md', { max: MAX_MEMORY, trim: false });
    return { memory: writeMemory(app.db, therapistId, idParam(request), memory) };
  });

  app.delete('/memory/patient/:id', async (request) => {
    const therapistId = requireClinician(request);
    deleteMemory(app.db, therapistId, idParam(request));
    return { ok: true };
  });

  app.post('/memory/patient/:id/refresh', async (request) => {
    const therapistId = requireClinician(request);
    const patientId = idParam(request);
    memoryOn(therapistId, patientId);
    const record = getPatient(app.db, therapistId, patientId) as unknown as Fields;
    const facts = [
      `- In care for: ${typeof record.presenting_concerns === 'string' && record.presenting_concerns ? record.presenting_concerns : 'not recorded'}`,
      `- Working diagnosis: ${typeof record.diagnoses === 'string' && record.diagnoses ? record.diagnoses : 'not recorded'}`,
    ].join('\n');
    return { memory: writeMemory(app.db, therapistId, patientId, facts, true) };
  });

  app.delete('/memory/summary/:id', async (request) => {
    forgetSummary(app.db, requireClinician(request), idParam(request));
    return { ok: true };
  });
};
