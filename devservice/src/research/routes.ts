import type { FastifyPluginAsync } from 'fastify';
import { requireClinician } from '../auth/sessions.js';
import { badRequest, bodyOf, idParam, queryOf } from '../http.js';
import { type BriefType, deleteBrief, generateBrief, listBriefs, openBrief, toggleSaved } from './briefs.js';
import { latestNews, refreshNews } from './news.js';

/** Research syntheses kept per clinician, and the news feed read from the configured address. */
export const researchRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;

  app.get('/research/briefs', async (request) => listBriefs(db, requireClinician(request)));

  app.post('/research/generate', async (request) => {
    const therapistId = requireClinician(request);
    const type = bodyOf(request).type ?? 'daily';
    if (type !== 'daily' && type !== 'crisis') throw badRequest('Choose a research or a crisis synthesis.');
    return { success: true, brief: await generateBrief(db, app.ai, therapistId, type as BriefType) };
  });

  app.post('/research/briefs/:id/open', async (request) => {
    openBrief(db, requireClinician(request), idParam(request));
    return { ok: true };
  });

  app.post('/research/briefs/:id/save', async (request) => ({
    saved: toggleSaved(db, requireClinician(request), idParam(request)),
  }));

  app.delete('/research/briefs/:id', async (request) => {
    deleteBrief(db, requireClinician(request), idParam(request));
    return { ok: true };
  });

  app.get('/research/news', async (request) => {
    requireClinician(request);
    const limit = Number(queryOf(request).limit ?? 5);
    return latestNews(db, Number.isInteger(limit) && limit > 0 ? Math.min(limit, 50) : 5);
  });

  app.post('/research/news/refresh', async (request) => {
    requireClinician(request);
    return { added: await refreshNews(db, app.config.newsFeedUrl) };
  });
};
