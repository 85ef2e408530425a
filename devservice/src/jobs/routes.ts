import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { badRequest, bodyOf, idParam, integerField, queryOf } from '../http.js';
import { AgentEvents } from './events.js';
import { goalRoutes } from './goalRoutes.js';
import { evaluateDueGoals } from './goals.js';
import { JobRunner } from './runner.js';
import { openStream } from './stream.js';
import {
  cancelTask,
  enqueueNewTasks,
  listTasks,
  markAllRead,
  markRead,
  syncTask,
  taskCounts,
  taskView,
} from './tasks.js';
import { listJobs, workflowView } from './views.js';
import { WORKFLOWS } from './workflows.js';

/** How often the runner looks for new work when idle. */
const TICK_MS = 250;

/** Background tasks, workflows paused for approval, standing orders and the live feed over them. */
export const jobRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const events = new AgentEvents(db);
  const runner = new JobRunner(db, app.ai, events, WORKFLOWS, (job) => {
    syncTask(db, job);
    if (job.task_id !== null) {
      events.publish(job.therapist_id, { type: 'task_update', task: taskView(db, job.therapist_id, job.task_id) });
    }
    events.publish(job.therapist_id, { type: 'workflow_update', workflow: workflowView(runner, job, false) });
  });
  runner.addTickWork(() => enqueueNewTasks(db, runner));
  runner.addTickWork(() => evaluateDueGoals(db, runner, events));
  app.addHook('onReady', async () => runner.start(TICK_MS));
  app.addHook('onClose', async () => runner.stop());

  const me = (request: Parameters<typeof requireAccount>[0]) => requireAccount(request, 'clinician');

  app.get('/agent/tasks', async (request) => {
    const limit = Number(queryOf(request).limit ?? 25);
    return { tasks: listTasks(db, me(request), Number.isInteger(limit) && limit > 0 ? Math.min(limit, 100) : 25) };
  });

  app.get('/agent/tasks/unread-count', async (request) => taskCounts(db, me(request)));

  app.get('/agent/tasks/stream', async (request, reply) => {
    const therapistId = me(request);
    return openStream(request, reply, therapistId, events, () => taskCounts(db, therapistId));
  });

  app.get('/agent/tasks/:id', async (request) => taskView(db, me(request), idParam(request)));

  app.post('/agent/tasks/:id/cancel', async (request) => {
    const therapistId = me(request);
    cancelTask(db, runner, therapistId, idParam(request));
    events.publish(therapistId, { type: 'task_update', task: taskView(db, therapistId, idParam(request)) });
    return { ok: true };
  });

  app.post('/agent/tasks/:id/read', async (request) => {
    markRead(db, me(request), idParam(request));
    return { ok: true };
  });

  app.post('/agent/tasks/read-all', async (request) => {
    markAllRead(db, me(request));
    return { ok: true };
  });

  app.get('/agent/workflows', async (request) => {
    const therapistId = me(request);
    const status = queryOf(request).status ?? null;
    return { workflows: listJobs(db, therapistId, status || null).map((job) => workflowView(runner, job, false)) };
  });

  app.get('/agent/workflows/:id', async (request) =>
    workflowView(runner, runner.ownJob(me(request), idParam(request)), true),
  );

  app.post('/agent/workflows/:id/approve', async (request) => {
    const therapistId = me(request);
    const stepNumber = integerField(bodyOf(request), 'stepNumber', 1, 1000);
    if (stepNumber === null) throw badRequest('"stepNumber" is missing.');
    const { already } = runner.approve(therapistId, idParam(request), stepNumber);
    void runner.tick();
    return { ok: true, already_approved: already };
  });

  app.post('/agent/workflows/:id/cancel', async (request) => {
    runner.cancel(me(request), idParam(request));
    return { ok: true };
  });

  await app.register(goalRoutes, { runner, events });
};
