import type { FastifyPluginAsync } from 'fastify';
import { chatImages, imagesReceived } from '../agent/images.js';
import type { ChatMessage } from '../ai/provider.js';
import { requireClinician } from '../auth/sessions.js';
import { badRequest, bodyOf, type Fields, idParam, queryOf, sendDataStream, text } from '../http.js';
import { getPatient } from '../patients/store.js';
import { importPlanGoals } from './planImport.js';
import {
  addMessage,
  archiveConversation,
  clearAll,
  deleteConversation,
  listConversations,
  messagesOf,
  ownConversation,
  startConversation,
} from './store.js';

const MAX_MESSAGE = 8000;
const CHAT_BODY_LIMIT = 36 * 1024 * 1024;
const HISTORY_FOR_MODEL = 20;

const STYLES: Record<string, string> = {
  balanced: 'Be thorough but concise.',
  concise: 'Answer briefly, bullets first.',
  detailed: 'Explain in depth, with the reasoning and the research behind it.',
};

const positiveId = (value: unknown): number | null => {
  const n = typeof value === 'string' && /^\d{1,12}$/.test(value) ? Number(value) : value;
  return typeof n === 'number' && Number.isSafeInteger(n) && n > 0 ? n : null;
};

const limitOf = (value: string | undefined, fallback: number, max: number) => {
  const n = Number(value);
  return Number.isInteger(n) && n > 0 ? Math.min(n, max) : fallback;
};

function chartFacts(record: Fields): string {
  const lines = [
    `Client: ${String(record.display_name ?? record.client_id)}`,
    ...['presenting_concerns', 'diagnoses', 'treatment_goals'].flatMap((key) =>
      typeof record[key] === 'string' && record[key]
        ? [`${key.replace(/_/g, ' ')}: ${String(record[key]).slice(0, 1500)}`]
        : [],
    ),
  ];
  return lines.join('\n');
}

/** The consult page: conversations kept here, answered by the service's AI provider. */
export const consultRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;

  app.get('/ai/consult-conversations', async (request) =>
    listConversations(db, requireClinician(request), limitOf(queryOf(request).limit, 60, 200)),
  );

  app.get('/ai/chat-history', async (request) => {
    const therapistId = requireClinician(request);
    const query = queryOf(request);
    const id = positiveId(query.conversationId);
    if (id === null) throw badRequest('"conversationId" is missing.');
    return messagesOf(db, ownConversation(db, therapistId, id).id, limitOf(query.limit, 80, 200));
  });

  app.post('/ai/chat', { bodyLimit: CHAT_BODY_LIMIT }, async (request, reply) => {
    const therapistId = requireClinician(request);
    const fields = bodyOf(request);
    const message = text(fields, 'message', { max: MAX_MESSAGE });
    const images = chatImages(fields);
    if (!message && images.length === 0) throw badRequest('Enter a message first.');
    const patientId = fields.contextType === 'patient' ? positiveId(fields.contextId) : null;
    const record = patientId === null ? null : getPatient(db, therapistId, patientId);
    const existing = positiveId(fields.conversationId);
    const conversationId = existing === null ? null : ownConversation(db, therapistId, existing).id;
    const style = STYLES[text(fields, 'responseStyle', { max: 20 })] ?? STYLES.balanced!;

    const history: ChatMessage[] =
      conversationId === null
        ? []
        : messagesOf(db, conversationId, HISTORY_FOR_MODEL).map((m) => ({
            role: m.role as 'user' | 'assistant',
            content: String(m.content),
          }));
    const messages: ChatMessage[] = [
      {
        role: 'system',
        content: `You are a clinical consultant for a licensed mental-health clinician. ${style} Offer hypotheses, not diagnoses; cite no study you were not given.${record ? `\n\n${chartFacts(record)}` : ''}`,
      },
      ...history,
      { role: 'user', content: message },
    ];

    async function* answer() {
      let textSoFar = images.length > 0 ? imagesReceived(images) : '';
      if (textSoFar) yield { text: textSoFar };
      for await (const part of app.ai.stream(messages, { maxTokens: 1200 })) {
        textSoFar += part;
        yield { text: part };
      }
      // Kept only once the whole answer is in: a failed answer leaves no half a conversation behind.
      const id = db.transaction(() => {
        const target = conversationId ?? startConversation(db, therapistId, message || 'Image consult', patientId);
        addMessage(db, target, 'user', message);
        addMessage(db, target, 'assistant', textSoFar);
        return target;
      })();
      yield { done: true, conversation_id: id };
    }
    return sendDataStream(reply, answer());
  });

  app.post('/ai/consult-conversations/:id/archive', async (request) => {
    archiveConversation(db, requireClinician(request), idParam(request));
    return { ok: true };
  });

  app.delete('/ai/chat-history', async (request) => {
    const therapistId = requireClinician(request);
    const id = positiveId(queryOf(request).conversationId);
    if (id === null) clearAll(db, therapistId);
    else deleteConversation(db, therapistId, id);
    return { ok: true };
  });

  app.post('/ai/consult-conversations/live', async (request) => {
    const therapistId = requireClinician(request);
    const fields = bodyOf(request);
    const turns = Array.isArray(fields.messages) ? fields.messages.slice(0, 400) : [];
    const clean = turns
      .filter((t): t is Fields => !!t && typeof t === 'object')
      .map((t) => ({
        role: t.role === 'assistant' ? ('assistant' as const) : ('user' as const),
        content: text(t, 'content', { max: MAX_MESSAGE }),
      }))
      .filter((t) => t.content);
    if (clean.length === 0) throw badRequest('Nothing was said in that live consult.');
    const patientId = fields.contextType === 'patient' ? positiveId(fields.contextId) : null;
    if (patientId !== null) getPatient(db, therapistId, patientId);
    const existing = positiveId(fields.conversationId);
    const id = db.transaction(() => {
      const target =
        existing !== null
          ? ownConversation(db, therapistId, existing).id
          : startConversation(db, therapistId, clean[0]!.content, patientId);
      for (const turn of clean) addMessage(db, target, turn.role, turn.content);
      return target;
    })();
    return { conversation_id: id };
  });

  app.post('/ai/treatment-plan/:id/import', async (request) => {
    const therapistId = requireClinician(request);
    const content = text(bodyOf(request), 'content', { max: 20_000, trim: false });
    getPatient(db, therapistId, idParam(request));
    return { goals_created: importPlanGoals(db, therapistId, idParam(request), content) };
  });
};
