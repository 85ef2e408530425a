import type { FastifyPluginAsync } from 'fastify';
import { requireClinician } from '../auth/sessions.js';
import { badRequest, bodyOf, idParam, queryOf } from '../http.js';
import { decide, listLog, listRules, MAX_LOG_LIMIT, setRuleEnabled } from './store.js';

const DEFAULT_LOG_LIMIT = 20;

function limitOf(raw: string | undefined): number {
  if (raw === undefined || raw === '') return DEFAULT_LOG_LIMIT;
  const limit = /^\d+$/.test(raw) ? Number(raw) : NaN;
  if (!Number.isInteger(limit) || limit < 1 || limit > MAX_LOG_LIMIT)
    throw badRequest(`The limit must be a whole number from 1 to ${MAX_LOG_LIMIT}.`);
  return limit;
}

/** Proactive outreach: each clinician's rules and the messages drafted under them, theirs alone. */
export const outreachRoutes: FastifyPluginAsync = async (app) => {
  app.get('/ai/outreach-rules', async (request) => listRules(app.db, requireClinician(request)));

  app.put('/ai/outreach-rules/:id', async (request) => {
    const therapistId = requireClinician(request);
    const id = idParam(request);
    const { enabled } = bodyOf(request);
    if (typeof enabled !== 'boolean') throw badRequest('Say whether the rule is on or off.');
    return setRuleEnabled(app.db, therapistId, id, enabled);
  });

  app.get('/ai/outreach-log', async (request) => {
    const therapistId = requireClinician(request);
    return listLog(app.db, therapistId, limitOf(queryOf(request).limit));
  });

  app.post('/ai/outreach-log/:id/approve', async (request) => {
    const therapistId = requireClinician(request);
    const id = idParam(request);
    const { approved } = bodyOf(request);
    if (typeof approved !== 'boolean') throw badRequest('Say whether to send or dismiss this message.');
    return decide(app.db, therapistId, id, approved);
  });
};
