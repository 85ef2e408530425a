import type { Db } from '../db.js';
import { badRequest, type Fields, notFound } from '../http.js';
import { getPatient } from '../patients/store.js';
import { chartRecordSources } from '../shared/chartRecords.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';

/** A chart's to-do list; tasks with an automatic trigger tick themselves when that event is on record. */

interface TaskRow {
  id: number;
  patient_id: number;
  label: string;
  status: 'open' | 'done';
  due_at: string | null;
  auto_trigger: string | null;
  completed_by: string | null;
  completed_at: string | null;
  created_at: string;
}

/** Which timeline events tick a task with this trigger. */
const TRIGGERS: Record<string, (event: { source: string; action: string }) => boolean> = {
  assessment_completed: (e) => e.source === 'assessment',
  note_signed: (e) => e.source === 'note' && e.action === 'signed',
  treatment_plan_signed: (e) => e.source === 'treatment_plan' && e.action === 'signed',
  treatment_plan_reviewed: (e) => e.source === 'treatment_plan' && e.action === 'reviewed',
  safety_plan_saved: (e) => e.source === 'safety_plan',
};

interface TemplateTask {
  label: string;
  dueInDays: number;
  trigger?: keyof typeof TRIGGERS;
}

export const TASK_TEMPLATES: Record<string, { label: string; tasks: TemplateTask[] }> = {
  intake: {
    label: 'Intake',
    tasks: [
      { label: 'Send intake paperwork', dueInDays: 2 },
      { label: 'Review signed consent forms', dueInDays: 5 },
      { label: 'Give baseline PHQ-9 and GAD-7', dueInDays: 7, trigger: 'assessment_completed' },
      { label: 'Sign the intake note', dueInDays: 7, trigger: 'note_signed' },
      { label: 'Write and sign the treatment plan', dueInDays: 21, trigger: 'treatment_plan_signed' },
    ],
  },
  quarterly_review: {
    label: 'Quarterly review',
    tasks: [
      { label: 'Repeat outcome measures', dueInDays: 7, trigger: 'assessment_completed' },
      { label: 'Review the treatment plan with the client', dueInDays: 14, trigger: 'treatment_plan_reviewed' },
    ],
  },
  discharge: {
    label: 'Discharge',
    tasks: [
      { label: 'Give final outcome measures', dueInDays: 7, trigger: 'assessment_completed' },
      { label: 'Write the discharge summary', dueInDays: 14 },
      { label: 'Send aftercare resources', dueInDays: 14 },
    ],
  },
};

const stamp = () => new Date().toISOString();

function autoTick(db: Db, patientId: number, rows: TaskRow[]): void {
  const waiting = rows.filter((row) => row.status === 'open' && row.auto_trigger && TRIGGERS[row.auto_trigger]);
  if (waiting.length === 0) return;
  const events = chartRecordSources().flatMap((source) => source.events(db, patientId));
  const tick = db.prepare(
    `UPDATE patient_tasks SET status = 'done', completed_by = 'auto', completed_at = ? WHERE id = ? AND status = 'open'`,
  );
  for (const row of waiting) {
    const matches = TRIGGERS[row.auto_trigger as string] as (typeof TRIGGERS)[string];
    const hit = events.find((event) => matches(event) && event.createdAt >= row.created_at);
    if (hit) tick.run(hit.createdAt, row.id);
  }
}

export function listTasks(db: Db, therapistId: number, patientId: number): Fields {
  getPatient(db, therapistId, patientId);
  const read = () =>
    db
      .prepare('SELECT * FROM patient_tasks WHERE patient_id = ? ORDER BY status, due_at IS NULL, due_at, id')
      .all(patientId) as TaskRow[];
  autoTick(db, patientId, read());
  const today = clinicianToday(db, therapistId);
  const tasks = read().map((row) => ({
    ...row,
    overdue: row.status === 'open' && row.due_at !== null && row.due_at < today,
  }));
  return { tasks, today };
}

function taskOf(db: Db, therapistId: number, taskId: number): TaskRow {
  const row = db
    .prepare(
      'SELECT t.* FROM patient_tasks t JOIN patients p ON p.id = t.patient_id WHERE t.id = ? AND p.therapist_id = ?',
    )
    .get(taskId, therapistId) as TaskRow | undefined;
  if (!row) throw notFound('Task not found.');
  return row;
}

export function addTask(db: Db, therapistId: number, patientId: number, label: string, dueAt: string | null): Fields {
  getPatient(db, therapistId, patientId);
  if (!label) throw badRequest('Write the task first.');
  const id = db
    .prepare('INSERT INTO patient_tasks (patient_id, label, due_at, created_at) VALUES (?, ?, ?, ?)')
    .run(patientId, label, dueAt, stamp()).lastInsertRowid;
  return { task: taskOf(db, therapistId, Number(id)) };
}

export function applyTaskTemplate(db: Db, therapistId: number, patientId: number, key: string): Fields {
  getPatient(db, therapistId, patientId);
  const template = TASK_TEMPLATES[key];
  if (!template) throw badRequest('There is no such task template.');
  const today = clinicianToday(db, therapistId);
  const insert = db.prepare(
    'INSERT INTO patient_tasks (patient_id, label, due_at, auto_trigger, created_at) VALUES (?, ?, ?, ?, ?)',
  );
  db.transaction(() => {
    for (const task of template.tasks)
      insert.run(patientId, task.label, addDays(today, task.dueInDays), task.trigger ?? null, stamp());
  })();
  return listTasks(db, therapistId, patientId);
}

export function updateTask(db: Db, therapistId: number, taskId: number, body: Fields): Fields {
  const row = taskOf(db, therapistId, taskId);
  if (body.status !== undefined) {
    if (body.status !== 'open' && body.status !== 'done') throw badRequest('A task is open or done.');
    db.prepare('UPDATE patient_tasks SET status = ?, completed_by = ?, completed_at = ? WHERE id = ?').run(
      body.status,
      body.status === 'done' ? 'clinician' : null,
      body.status === 'done' ? stamp() : null,
      row.id,
    );
  }
  if (typeof body.label === 'string') {
    const label = body.label.trim().slice(0, 300);
    if (!label) throw badRequest('Write the task first.');
    db.prepare('UPDATE patient_tasks SET label = ? WHERE id = ?').run(label, row.id);
  }
  return { task: taskOf(db, therapistId, taskId) };
}

export function deleteTask(db: Db, therapistId: number, taskId: number): void {
  const row = taskOf(db, therapistId, taskId);
  db.prepare('DELETE FROM patient_tasks WHERE id = ?').run(row.id);
}
