import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { badRequest, bodyOf, text } from '../http.js';

export const SUPPORT_TOPICS = ['tier', 'problem', 'idea', 'other'] as const;
const MAX_MESSAGE = 4000;

/** POST "/support/requests": a clinician's message to support, kept for the support team to answer by email. */
export const supportRoutes: FastifyPluginAsync = async (app) => {
  app.post('/support/requests', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    const fields = bodyOf(request);
    const topic = text(fields, 'topic', { max: 20 });
    if (!(SUPPORT_TOPICS as readonly string[]).includes(topic)) throw badRequest('Choose what your message is about.');
    const message = text(fields, 'message', { max: MAX_MESSAGE });
    if (!message) throw badRequest('Write a message for support.');
    const created = app.db
      .prepare('INSERT INTO support_requests (therapist_id, topic, message, created_at) VALUES (?, ?, ?, ?)')
      .run(therapistId, topic, message, new Date().toISOString());
    return reply.code(201).send({ id: Number(created.lastInsertRowid), topic });
  });
};
