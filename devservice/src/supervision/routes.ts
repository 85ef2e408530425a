import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import type { ChatMessage } from '../ai/provider.js';
import { requireAccount } from '../auth/sessions.js';
import { ApiError, badRequest, bodyOf, dateField, type Fields, idParam, publicOrigin, queryOf, text } from '../http.js';
import { getPatient } from '../patients/store.js';
import { transcribe } from '../shared/speech.js';
import { chatMessages, composeChat, draftMeeting, type NotebookContext } from './drafting.js';
import { activeShareLinks, createShareLink, openShare, replyThroughShare, revokeShareLink } from './share.js';
import {
  deleteActionItem,
  deleteFeedback,
  listActionItems,
  listFeedback,
  listItems,
  saveSession,
  setActionStatus,
  updateFeedback,
} from './store.js';

const MAX_RECORDING_BYTES = 60 * 1024 * 1024;
const MAX_NOTES = 20_000;

/** A client id from a body: null (general) when absent, else a positive whole number. */
function clientOf(fields: Fields): number | null {
  const value = fields.patient_id;
  if (value === undefined || value === null || value === '') return null;
  const id = typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value;
  if (typeof id !== 'number' || !Number.isSafeInteger(id) || id <= 0)
    throw badRequest('"patient_id" must be a client id.');
  return id;
}

function actionItemsOf(fields: Fields): { text: string; due_at: string | null }[] {
  const value = fields.action_items ?? [];
  if (!Array.isArray(value) || value.length > 50) throw badRequest('"action_items" must be a list of to-dos.');
  return value.map((entry) => {
    if (!entry || typeof entry !== 'object') throw badRequest('Each to-do needs its text.');
    const item = entry as Fields;
    const words = text(item, 'text', { max: 500 });
    if (!words) throw badRequest('Each to-do needs its text.');
    return { text: words, due_at: dateField(item, 'due_at') };
  });
}

function itemIdsOf(fields: Fields): number[] {
  const value = fields.discussed_item_ids ?? [];
  if (
    !Array.isArray(value) ||
    value.length > 200 ||
    !value.every((id) => Number.isSafeInteger(id) && (id as number) > 0)
  ) {
    throw badRequest('"discussed_item_ids" must be a list of record ids.');
  }
  return [...new Set(value as number[])];
}

function historyOf(fields: Fields): ChatMessage[] {
  const value = fields.messages ?? [];
  if (!Array.isArray(value) || value.length > 40) throw badRequest('"messages" must be a list.');
  return value.flatMap((entry): ChatMessage[] => {
    if (!entry || typeof entry !== 'object') return [];
    const message = entry as Fields;
    const role = message.role === 'assistant' ? 'assistant' : 'user';
    const content = typeof message.content === 'string' ? message.content.slice(0, 4000) : '';
    return content ? [{ role, content }] : [];
  });
}

/** What the chat may know of the linked chart: its concerns, diagnoses and goals as written. */
function chartBasics(chart: Fields | null): string[] {
  if (chart === null) return [];
  const line = (name: string, value: unknown) => {
    const text = Array.isArray(value)
      ? value.filter((v) => typeof v === 'string').join('; ')
      : typeof value === 'string'
        ? value
        : '';
    return text.trim() ? [`${name}: ${text.trim().slice(0, 600)}`] : [];
  };
  return [
    ...line('Presenting concerns', chart.presenting_concerns),
    ...line('Diagnoses', chart.diagnoses),
    ...line('Treatment goals', chart.treatment_goals),
  ];
}

/** The supervisee's notebook, and the two calls a supervisor makes through a share link. */
export const supervisionRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');
  await app.register(fastifyMultipart, { limits: { fileSize: MAX_RECORDING_BYTES, files: 1, fields: 2 } });

  app.get('/agent/trainee/supervision-items', async (request) => {
    const therapistId = me(request);
    const raw = queryOf(request).patient_id;
    // A chart's panel asks for that client's questions; the client must be the clinician's own.
    const patientId = raw === undefined || raw === '' ? null : getPatient(db, therapistId, Number(raw)).id;
    return { items: listItems(db, therapistId, patientId) };
  });

  app.get('/agent/trainee/supervision-action-items', async (request) => {
    const status = queryOf(request).status ?? 'all';
    if (status !== 'open' && status !== 'done' && status !== 'all') throw badRequest('"status" is open, done or all.');
    return { items: listActionItems(db, me(request), status) };
  });

  app.patch('/agent/trainee/supervision-action-items/:id', async (request) => {
    // Who is asking comes before what they sent.
    const therapistId = me(request);
    const status = bodyOf(request).status;
    if (status !== 'open' && status !== 'done') throw badRequest('"status" is open or done.');
    return { item: setActionStatus(db, therapistId, idParam(request), status) };
  });

  app.delete('/agent/trainee/supervision-action-items/:id', async (request) => {
    deleteActionItem(db, me(request), idParam(request));
    return { ok: true };
  });

  app.get('/agent/trainee/supervisor-feedback', async (request) => ({ feedback: listFeedback(db, me(request)) }));

  app.patch('/agent/trainee/supervisor-feedback/:id', async (request) => ({
    feedback: updateFeedback(
      db,
      me(request),
      idParam(request),
      text(bodyOf(request), 'feedback_text', { max: MAX_NOTES }),
    ),
  }));

  app.delete('/agent/trainee/supervisor-feedback/:id', async (request) => {
    deleteFeedback(db, me(request), idParam(request));
    return { ok: true };
  });

  app.post('/agent/trainee/supervision-session', async (request, reply) => {
    const therapistId = me(request);
    const fields = bodyOf(request);
    const saved = saveSession(db, therapistId, {
      patient_id: clientOf(fields),
      discussion_notes: text(fields, 'discussion_notes', { max: MAX_NOTES }),
      discussed_item_ids: itemIdsOf(fields),
      action_items: actionItemsOf(fields),
    });
    reply.code(201);
    return saved;
  });

  app.post('/agent/trainee/supervision-chat', async (request) => {
    const therapistId = me(request);
    const fields = bodyOf(request);
    const question = text(fields, 'question', { max: 4000 });
    if (!question) throw badRequest('Type a question first.');
    const patientId = clientOf(fields);
    const chart = patientId === null ? null : getPatient(db, therapistId, patientId);
    const label = chart === null ? 'General (no client)' : String(chart.display_name || chart.client_id);
    const mine = (row: Fields) => (row.patient_id ?? null) === patientId;
    const context: NotebookContext = {
      label,
      chart: chartBasics(chart),
      openItems: listItems(db, therapistId)
        .filter((row) => mine(row) && row.status !== 'discussed')
        .map((row) => String(row.title)),
      openActions: listActionItems(db, therapistId, 'open')
        .filter(mine)
        .map((row) => String(row.text)),
      discussions: listFeedback(db, therapistId)
        .filter(mine)
        .map((row) => String(row.feedback_text)),
    };
    const answer = await app.ai.complete(chatMessages(context, historyOf(fields), question), {
      compose: () => composeChat(context),
      maxTokens: 700,
    });
    return { answer };
  });

  app.post('/agent/trainee/supervision-transcribe', async (request) => {
    const therapistId = me(request);
    if (!request.isMultipart()) throw badRequest('Send the recording as "audio".');
    let audio: Buffer | null = null;
    let type = 'audio/webm';
    let patientId: number | null = null;
    try {
      for await (const part of request.parts()) {
        if (part.type === 'file') {
          const bytes = await part.toBuffer();
          if (part.fieldname === 'audio') {
            audio = bytes;
            type = part.mimetype || type;
          }
        } else if (part.fieldname === 'patient_id') {
          patientId = clientOf({ patient_id: part.value });
        }
      }
    } catch (error) {
      const status = (error as { statusCode?: number }).statusCode;
      if (status === 413) throw new ApiError(413, 'That recording is too large. Upload a shorter one.');
      if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
      throw badRequest('The recording did not arrive whole. Try again.');
    }
    if (patientId !== null) getPatient(db, therapistId, patientId);
    if (!audio || audio.length === 0) throw badRequest('No audio was captured. Try again.');
    if (!/^audio\//.test(type)) throw badRequest('Send the recording as audio.');
    const words = await transcribe(audio, app.config.speechEndpoint, type);
    return draftMeeting(app.ai, words);
  });

  app.get('/agent/trainee/supervision-share', async (request) => ({ links: activeShareLinks(db, me(request)) }));

  app.post('/agent/trainee/supervision-share', async (request, reply) => {
    const therapistId = me(request);
    const fields = bodyOf(request);
    const name = text(fields, 'supervisor_name', { max: 120 });
    const email = text(fields, 'supervisor_email', { max: 254 });
    if (email && !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email))
      throw badRequest('That e-mail address does not look right.');
    const sendEmail = fields.send_email === true;
    if (sendEmail && !email) throw badRequest('Add your supervisor’s e-mail to send the link.');
    const link = createShareLink(db, therapistId, { name, email });
    const url = `${publicOrigin(app)}/supervision-share/${encodeURIComponent(link.token)}`;
    if (sendEmail) {
      app.outbox.send({
        to: email,
        subject: 'Supervision questions shared with you',
        text: `Hello${name ? ` ${name}` : ''},\n\nYour supervisee shared the questions they have queued for supervision:\n${url}\n\nNo account is needed. The link expires on its own and can be revoked at any time.`,
        link: url,
      });
    }
    reply.code(201);
    return { id: link.id, token: link.token, url, expires_at: link.expires_at, emailed: sendEmail };
  });

  app.delete('/agent/trainee/supervision-share/:id', async (request) => {
    revokeShareLink(db, me(request), idParam(request));
    return { ok: true };
  });

  // Without sign-in: the token is the whole credential, so the answers are never cached.
  app.get('/supervision-share/:token', async (request, reply) => {
    reply.header('cache-control', 'no-store');
    return openShare(db, (request.params as { token: string }).token);
  });

  app.post('/supervision-share/:token/reply', async (request, reply) => {
    reply.header('cache-control', 'no-store');
    const fields = bodyOf(request);
    const words = text(fields, 'text', { max: 4000 });
    if (!words) throw badRequest('Type a reply first.');
    const itemId = Number(fields.item_id);
    if (!Number.isSafeInteger(itemId) || itemId <= 0) throw badRequest('"item_id" must be a question id.');
    reply.code(201);
    return replyThroughShare(db, (request.params as { token: string }).token, {
      item_id: itemId,
      text: words,
      author_name: text(fields, 'author_name', { max: 120 }),
    });
  });
};
