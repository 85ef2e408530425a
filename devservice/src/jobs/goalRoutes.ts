import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { badRequest, bodyOf, type Fields, idParam, integerField, queryOf, text } from '../http.js';
import type { AgentEvents } from './events.js';
import {
  actionConfigOf,
  CADENCES,
  type Cadence,
  GOAL_KIND,
  LEVELS,
  type Level,
  listGoals,
  ownGoal,
  runGoal,
  goalView,
} from './goals.js';
import type { JobRunner } from './runner.js';
import { activity } from './activity.js';

/** The areas the autonomy settings name; standing orders act under the quiet-clients one. */
const AUTONOMY_KINDS = [
  GOAL_KIND,
  'no_show_followup',
  'past_due_followup',
  'overdue_assessment',
  'unsigned_notes_aging',
  'treatment_plan_review_due',
] as const;

/** Standing orders, the autonomy they act under, and the activity feed. */
export const goalRoutes: FastifyPluginAsync<{ runner: JobRunner; events: AgentEvents }> = async (
  app,
  { runner, events },
) => {
  const db = app.db;
  const me = (request: Parameters<typeof requireAccount>[0]) => requireAccount(request, 'clinician');

  app.get('/agent/goals', async (request) => ({ goals: listGoals(db, me(request)) }));

  app.post('/agent/goals', async (request, reply) => {
    const therapistId = me(request);
    const fields = bodyOf(request);
    const title = text(fields, 'title', { max: 120 });
    const description = text(fields, 'description', { max: 1000 });
    if (!title || !description) throw badRequest('Add a title and what Nuvo should watch for.');
    const cadence = (fields.cadence ?? 'daily') as Cadence;
    if (!CADENCES.includes(cadence)) throw badRequest('Choose hourly, daily, weekly or ongoing.');
    const config = actionConfigOf(fields.action_config);
    const at = new Date().toISOString();
    const id = db
      .prepare(
        'INSERT INTO agent_goals (therapist_id, title, description, cadence, action_config, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
      )
      .run(therapistId, title, description, cadence, config ? JSON.stringify(config) : null, at, at).lastInsertRowid;
    reply.code(201);
    return { goal: goalView(db, ownGoal(db, therapistId, Number(id))) };
  });

  app.patch('/agent/goals/:id', async (request) => {
    const therapistId = me(request);
    const goal = ownGoal(db, therapistId, idParam(request));
    const fields = bodyOf(request);
    if (fields.status !== undefined) {
      if (fields.status !== 'active' && fields.status !== 'paused')
        throw badRequest('"status" must be active or paused.');
      db.prepare('UPDATE agent_goals SET status = ?, updated_at = ? WHERE id = ?').run(
        fields.status,
        new Date().toISOString(),
        goal.id,
      );
    }
    if ('action_config' in fields) {
      const config = actionConfigOf(fields.action_config);
      db.prepare('UPDATE agent_goals SET action_config = ?, updated_at = ? WHERE id = ?').run(
        config ? JSON.stringify(config) : null,
        new Date().toISOString(),
        goal.id,
      );
    }
    return { goal: goalView(db, ownGoal(db, therapistId, goal.id)) };
  });

  app.post('/agent/goals/:id/run', async (request) => {
    const therapistId = me(request);
    const goal = ownGoal(db, therapistId, idParam(request));
    runGoal(db, runner, goal, `manual:${new Date().toISOString()}`);
    events.publish(therapistId, { type: 'goal_run', goal_id: goal.id });
    return { goal: goalView(db, ownGoal(db, therapistId, goal.id)) };
  });

  app.delete('/agent/goals/:id', async (request) => {
    const goal = ownGoal(db, me(request), idParam(request));
    db.prepare("UPDATE agent_goals SET status = 'archived', updated_at = ? WHERE id = ?").run(
      new Date().toISOString(),
      goal.id,
    );
    return { ok: true };
  });

  app.get('/assistant/autonomy', async (request) => {
    const therapistId = me(request);
    const rows = db.prepare('SELECT kind, level FROM agent_autonomy WHERE therapist_id = ?').all(therapistId) as {
      kind: string;
      level: Level;
    }[];
    const levels = new Map(rows.map((row) => [row.kind, row.level]));
    const pause = db.prepare('SELECT paused FROM agent_autonomy_pause WHERE therapist_id = ?').get(therapistId) as
      { paused: number } | undefined;
    return {
      verticals: AUTONOMY_KINDS.map((kind) => ({ kind, level: levels.get(kind) ?? 'propose' })),
      paused: pause?.paused === 1,
    };
  });

  app.post('/assistant/autonomy', async (request) => {
    const therapistId = me(request);
    const fields = bodyOf(request);
    const kind = text(fields, 'kind', { max: 60 });
    if (!(AUTONOMY_KINDS as readonly string[]).includes(kind)) throw badRequest('That area has no autonomy setting.');
    if (!LEVELS.includes(fields.level as Level)) throw badRequest('Choose Propose, Auto with undo or Auto.');
    db.prepare(
      'INSERT INTO agent_autonomy (therapist_id, kind, level) VALUES (?, ?, ?) ON CONFLICT (therapist_id, kind) DO UPDATE SET level = excluded.level',
    ).run(therapistId, kind, fields.level);
    return { ok: true };
  });

  app.post('/assistant/autonomy/pause', async (request) => {
    const therapistId = me(request);
    const paused = bodyOf(request).paused;
    if (typeof paused !== 'boolean') throw badRequest('"paused" must be true or false.');
    db.prepare(
      'INSERT INTO agent_autonomy_pause (therapist_id, paused) VALUES (?, ?) ON CONFLICT (therapist_id) DO UPDATE SET paused = excluded.paused',
    ).run(therapistId, paused ? 1 : 0);
    return { ok: true, paused };
  });

  app.get('/agent/activity', async (request) => {
    const query = queryOf(request) as Fields;
    const limit = integerField(query, 'limit', 1, 100) ?? 25;
    const offset = integerField(query, 'offset', 0, 100_000) ?? 0;
    return activity(db, me(request), limit, offset);
  });
};
