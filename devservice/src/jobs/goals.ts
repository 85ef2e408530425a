import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import { badRequest, type Fields, notFound } from '../http.js';
import { addTask } from '../chartlog/tasks.js';
import { createProposal, registerKind } from '../proposals/store.js';
import type { AgentEvents } from './events.js';
import { insertJob, type JobRunner } from './runner.js';
import { isWorkflowKey, QUIET_DAYS, seenClients, seesClient, WORKFLOWS } from './workflows.js';
import { clinicianZone, daysBetween, todayIn } from '../shared/clinicianDay.js';

export const CADENCES = ['hourly', 'daily', 'weekly', 'ongoing'] as const;
export type Cadence = (typeof CADENCES)[number];
export const LEVELS = ['propose', 'auto_undo', 'auto'] as const;
export type Level = (typeof LEVELS)[number];
/** The autonomy area a standing order's actions fall under: they act on clients who went quiet. */
export const GOAL_KIND = 'lapsed_client_reengagement';
const PROPOSAL_KIND = 'standing_order';

export interface ActionConfig {
  create_task?: true;
  draft_outreach?: true;
  start_workflow?: string;
}

/**
 * The cadence period an instant falls in, in the clinician's zone. Each period is checked once.
 * Days and weeks are the clinician's own (midnight where they are, through 23- and 25-hour days);
 * an hour carries its UTC offset, so the hour a clock falls back through is two periods, not one.
 */
export function goalSlot(cadence: Cadence, at: DateTime, zone: string): string {
  const local = at.setZone(zone);
  if (cadence === 'weekly') return `week:${local.startOf('week').toISODate()}`;
  if (cadence === 'daily') return `day:${local.toISODate()}`;
  if (cadence === 'hourly') return `hour:${local.toFormat("yyyy-LL-dd'T'HH")}${local.toFormat('ZZ')}`;
  return `quarter:${local.toFormat("yyyy-LL-dd'T'HH")}${local.toFormat('ZZ')}:${Math.floor(local.minute / 15)}`;
}

export function actionConfigOf(value: unknown): ActionConfig | null {
  if (value === null || value === undefined) return null;
  if (typeof value !== 'object' || Array.isArray(value)) throw badRequest('"action_config" must be an object or null.');
  const fields = value as Fields;
  const config: ActionConfig = {};
  if (fields.create_task === true) config.create_task = true;
  if (fields.draft_outreach === true) config.draft_outreach = true;
  if (fields.start_workflow !== undefined && fields.start_workflow !== null && fields.start_workflow !== false) {
    if (!isWorkflowKey(fields.start_workflow)) throw badRequest('Choose one of the listed workflows.');
    config.start_workflow = fields.start_workflow;
  }
  return Object.keys(config).length > 0 ? config : null;
}

interface GoalRow {
  id: number;
  therapist_id: number;
  title: string;
  description: string;
  cadence: Cadence;
  status: string;
  action_config: string | null;
  patient_id: number | null;
  created_at: string;
}

export function goalView(db: Db, goal: GoalRow): Fields {
  const latest = db
    .prepare('SELECT outcome, detail, created_at FROM agent_goal_runs WHERE goal_id = ? ORDER BY id DESC LIMIT 1')
    .get(goal.id) as Fields | undefined;
  return {
    id: goal.id,
    title: goal.title,
    description: goal.description,
    cadence: goal.cadence,
    status: goal.status,
    action_config: goal.action_config ? (JSON.parse(goal.action_config) as Fields) : null,
    patient_id: goal.patient_id,
    created_at: goal.created_at,
    latest_run: latest ?? null,
  };
}

export function ownGoal(db: Db, therapistId: number, id: number): GoalRow {
  const row = db
    .prepare("SELECT * FROM agent_goals WHERE id = ? AND therapist_id = ? AND status <> 'archived'")
    .get(id, therapistId) as GoalRow | undefined;
  if (!row) throw notFound('Standing order not found.');
  return row;
}

export function listGoals(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare("SELECT * FROM agent_goals WHERE therapist_id = ? AND status <> 'archived' ORDER BY id DESC")
    .all(therapistId) as GoalRow[];
  return rows.map((row) => goalView(db, row));
}

export function autonomyOf(db: Db, therapistId: number): { level: Level; paused: boolean } {
  const level = db
    .prepare('SELECT level FROM agent_autonomy WHERE therapist_id = ? AND kind = ?')
    .get(therapistId, GOAL_KIND) as { level: Level } | undefined;
  const pause = db.prepare('SELECT paused FROM agent_autonomy_pause WHERE therapist_id = ?').get(therapistId) as
    { paused: number } | undefined;
  return { level: level?.level ?? 'propose', paused: pause?.paused === 1 };
}

interface Finding {
  id: number;
  name: string;
}

/** Who the order is about: only clients the clinician still sees, and only its one client when it names one. */
function findings(db: Db, goal: GoalRow): Finding[] | 'not_seen' {
  const today = todayIn(clinicianZone(db, goal.therapist_id));
  if (goal.patient_id !== null && !seesClient(db, goal.therapist_id, goal.patient_id)) return 'not_seen';
  return seenClients(db, goal.therapist_id)
    .filter((c) => goal.patient_id === null || c.id === goal.patient_id)
    .filter((c) => !c.last_session_date || daysBetween(c.last_session_date, today) >= QUIET_DAYS)
    .map((c) => ({ id: c.id, name: c.name }));
}

function record(db: Db, goalId: number, slot: string, outcome: string, detail: string): boolean {
  return (
    db
      .prepare(
        'INSERT INTO agent_goal_runs (goal_id, slot, outcome, detail, created_at) VALUES (?, ?, ?, ?, ?) ON CONFLICT (goal_id, slot) DO NOTHING',
      )
      .run(goalId, slot, outcome, detail, new Date().toISOString()).changes === 1
  );
}

const names = (list: readonly Finding[]) => list.map((f) => f.name).join(', ');

/**
 * One check of one order in one period. What it finds is acted on only as far as the
 * clinician's autonomy allows; the rest becomes a proposal. Outreach is never sent by itself.
 */
export function runGoal(db: Db, runner: JobRunner, goal: GoalRow, slot: string): boolean {
  return db.transaction(() => {
    const found = findings(db, goal);
    if (found === 'not_seen') {
      return record(db, goal.id, slot, 'skipped', 'This client is no longer on your caseload; nothing was done.');
    }
    if (found.length === 0) return record(db, goal.id, slot, 'clear', 'All clear.');
    if (
      !record(
        db,
        goal.id,
        slot,
        'finding',
        `${found.length} client(s) with no session in ${QUIET_DAYS} days: ${names(found)}`,
      )
    ) {
      return false;
    }
    const config = goal.action_config ? (JSON.parse(goal.action_config) as ActionConfig) : null;
    if (!config) return true;
    const autonomy = autonomyOf(db, goal.therapist_id);
    const mayAct = !autonomy.paused && autonomy.level !== 'propose';
    const proposed: { type: string; label: string }[] = [];
    if (config.create_task) {
      if (mayAct)
        for (const f of found)
          addTask(db, goal.therapist_id, f.id, `${goal.title}: no session in ${QUIET_DAYS} days`, null);
      else proposed.push({ type: 'create_task', label: `Add a chart task for ${names(found)}` });
    }
    if (config.draft_outreach) proposed.push({ type: 'draft_outreach', label: `Draft outreach to ${names(found)}` });
    if (config.start_workflow) {
      const label = WORKFLOWS[config.start_workflow]!.label;
      if (mayAct) for (const f of found) startWorkflow(runner, goal, config.start_workflow, f, slot);
      else proposed.push({ type: 'start_workflow', label: `Start ${label} for ${names(found)}` });
    }
    if (proposed.length > 0) {
      createProposal(db, goal.therapist_id, {
        kind: PROPOSAL_KIND,
        title: `${goal.title}: ${found.length === 1 ? '1 client' : `${found.length} clients`} to look at`,
        summary: `Standing order "${goal.title}" found ${names(found)} with no session in ${QUIET_DAYS} days.`,
        recommendation: 'Review and approve what Nuvo prepared; nothing reaches a client without you.',
        actions: proposed,
        payload: { goal_id: goal.id, title: goal.title, clients: found, config, slot },
        subjectKey: `goal:${goal.id}:${slot}`,
        origin: `Prepared by the standing order "${goal.title}".`,
      });
    }
    return true;
  })();
}

function startWorkflow(runner: JobRunner, goal: GoalRow, workflow: string, client: Finding, slot: string): void {
  runner.enqueue(goal.therapist_id, {
    key: `goal:${goal.id}:${slot}:${client.id}`,
    workflow,
    label: `${WORKFLOWS[workflow]!.label}: ${client.name}`,
    goalId: goal.id,
    input: { patient_id: client.id },
  });
}

/** Every active order whose current period has not been checked yet. */
export function evaluateDueGoals(db: Db, runner: JobRunner, events: AgentEvents, at: DateTime = DateTime.now()): void {
  const goals = db.prepare("SELECT * FROM agent_goals WHERE status = 'active'").all() as GoalRow[];
  for (const goal of goals) {
    const slot = goalSlot(goal.cadence, at, clinicianZone(db, goal.therapist_id));
    if (runGoal(db, runner, goal, slot)) events.publish(goal.therapist_id, { type: 'goal_run', goal_id: goal.id });
  }
}

// Accepting a standing order's proposal does what its autonomy held back, for clients still seen then.
registerKind(PROPOSAL_KIND, {
  execute: (db, therapistId, proposal) => {
    const data = proposal.data as { clients?: Finding[]; config?: ActionConfig; title?: string };
    const clients = (data.clients ?? []).filter((c) => seesClient(db, therapistId, c.id));
    const done: string[] = [];
    if (data.config?.create_task) {
      for (const c of clients)
        addTask(db, therapistId, c.id, `${data.title ?? 'Standing order'}: no session in ${QUIET_DAYS} days`, null);
      done.push(`Added ${clients.length} chart task(s).`);
    }
    if (data.config?.draft_outreach)
      done.push('Outreach drafts are ready to review; nothing has been delivered to a client yet.');
    const workflow = data.config?.start_workflow;
    if (workflow && WORKFLOWS[workflow]) {
      const definition = WORKFLOWS[workflow];
      for (const c of clients) {
        const job = {
          key: `proposal:${proposal.id}:${c.id}`,
          workflow,
          label: `${definition.label}: ${c.name}`,
          input: { patient_id: c.id },
        };
        insertJob(db, therapistId, job, definition.steps.length);
      }
      done.push(
        `Started ${definition.label} for ${clients.length} client(s); approve its steps on the workflows page.`,
      );
    }
    if (clients.length < (data.clients ?? []).length) done.push('Clients no longer on your caseload were left out.');
    return done.join(' ');
  },
});
