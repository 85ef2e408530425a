import { randomBytes } from 'node:crypto';
import type { Db } from '../db.js';
import { ApiError, badRequest, type Fields, forbidden, notFound } from '../http.js';
import { goalCount, normalizeStructure, type TemplateStructure } from './structure.js';
import { SYSTEM_TEMPLATES } from './systemTemplates.js';
import { insertGoal, type PlanRow, writablePlan } from './store.js';
import { isLinkedMeasure } from './progress.js';

/** The template library: the system's templates and each clinician's own, shared by link. */

interface TemplateRow {
  id: number;
  therapist_id: number | null;
  name: string;
  description: string;
  presenting_concern: string | null;
  discipline: string | null;
  structure_type: string;
  structure_json: string;
  share_token: string | null;
  is_shared: number;
  cloned_from_id: number | null;
  cloned_from_name: string | null;
  apply_count: number;
  archived_at: string | null;
  created_at: string;
}

const DISCIPLINES = ['mft', 'msw', 'counseling', 'psychology'];
const STRUCTURES = ['three_phase', 'six_session', 'custom'];
const stamp = () => new Date().toISOString();

function structureOf(row: TemplateRow): TemplateStructure {
  try {
    return normalizeStructure(JSON.parse(row.structure_json));
  } catch {
    return normalizeStructure({});
  }
}

function summary(row: TemplateRow, shareUrl?: (token: string) => string): Fields {
  const structure = structureOf(row);
  return {
    id: row.id,
    name: row.name,
    description: row.description,
    presenting_concern: row.presenting_concern,
    discipline: row.discipline,
    structure_type: row.structure_type,
    scope: row.therapist_id === null ? 'system' : 'therapist',
    phase_count: structure.phases.length,
    goal_count: goalCount(structure),
    apply_count: row.apply_count,
    is_shared: row.is_shared === 1,
    cloned_from_name: row.cloned_from_name,
    ...(shareUrl && row.is_shared && row.share_token ? { share_url: shareUrl(row.share_token) } : {}),
  };
}

const full = (row: TemplateRow): Fields => ({ ...summary(row), structure_json: structureOf(row) });

/** The library's own templates, put in once by the migration so every database has them. */
export function insertSystemTemplates(db: Db): void {
  const insert = db.prepare(
    `INSERT INTO treatment_plan_templates (therapist_id, name, description, presenting_concern, discipline, structure_type, structure_json, created_at, updated_at)
     VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?)`,
  );
  const at = stamp();
  for (const t of SYSTEM_TEMPLATES)
    insert.run(
      t.name,
      t.description,
      t.presenting_concern,
      t.discipline,
      t.structure_type,
      JSON.stringify(t.structure),
      at,
      at,
    );
}

/** A template the clinician may read: the library's, their own, or (for applying) any not archived. */
function readable(db: Db, therapistId: number, id: number): TemplateRow {
  const row = db
    .prepare(
      `SELECT * FROM treatment_plan_templates WHERE id = ? AND archived_at IS NULL AND (therapist_id IS NULL OR therapist_id = ?)`,
    )
    .get(id, therapistId) as TemplateRow | undefined;
  if (!row) throw notFound('Template not found.');
  return row;
}

function own(db: Db, therapistId: number, id: number): TemplateRow {
  const row = readable(db, therapistId, id);
  if (row.therapist_id === null) throw forbidden('Library templates are read-only. Save a copy to change it.');
  return row;
}

export function listTemplates(db: Db, therapistId: number, query: Record<string, string>): Fields[] {
  const scope = ['system', 'therapist'].includes(query.scope ?? '') ? query.scope : 'all';
  const rows = db
    .prepare(
      `SELECT * FROM treatment_plan_templates WHERE archived_at IS NULL
         AND ((therapist_id IS NULL AND ? <> 'therapist') OR (therapist_id = ? AND ? <> 'system'))
       ORDER BY therapist_id IS NOT NULL, name`,
    )
    .all(scope, therapistId, scope) as TemplateRow[];
  const discipline = query.discipline ?? '';
  const concern = query.concern ?? '';
  return rows
    .filter((row) => !DISCIPLINES.includes(discipline) || row.discipline === null || row.discipline === discipline)
    .filter((row) => !concern || row.presenting_concern === concern)
    .map((row) => summary(row));
}

export const getTemplate = (db: Db, therapistId: number, id: number) => full(readable(db, therapistId, id));

export function templateInput(body: Fields, partial: boolean): Fields {
  const out: Fields = {};
  const textOf = (key: string, max: number) =>
    typeof body[key] === 'string' ? (body[key] as string).trim().slice(0, max) : '';
  if (!partial || body.name !== undefined) {
    const name = textOf('name', 200);
    if (!name) throw badRequest('Name is required');
    out.name = name;
  }
  if (!partial || body.description !== undefined) out.description = textOf('description', 2000);
  if (!partial || body.presenting_concern !== undefined)
    out.presenting_concern = textOf('presenting_concern', 60).toLowerCase().replace(/\s+/g, '_') || null;
  if (!partial || body.discipline !== undefined)
    out.discipline = DISCIPLINES.includes(String(body.discipline)) ? body.discipline : null;
  if (!partial || body.structure_type !== undefined)
    out.structure_type = STRUCTURES.includes(String(body.structure_type)) ? body.structure_type : 'three_phase';
  if (!partial || body.structure_json !== undefined)
    out.structure_json = JSON.stringify(normalizeStructure(body.structure_json));
  return out;
}

export function createTemplate(db: Db, therapistId: number, body: Fields): Fields {
  const input = templateInput(body, false);
  const at = stamp();
  const id = Number(
    db
      .prepare(
        `INSERT INTO treatment_plan_templates (therapist_id, name, description, presenting_concern, discipline, structure_type, structure_json, created_at, updated_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(
        therapistId,
        input.name,
        input.description,
        input.presenting_concern,
        input.discipline,
        input.structure_type,
        input.structure_json,
        at,
        at,
      ).lastInsertRowid,
  );
  return getTemplate(db, therapistId, id);
}

export function updateTemplate(db: Db, therapistId: number, id: number, body: Fields): Fields {
  const row = own(db, therapistId, id);
  const input = templateInput(body, true);
  const columns = Object.keys(input);
  if (columns.length > 0)
    db.prepare(
      `UPDATE treatment_plan_templates SET ${columns.map((c) => `${c} = ?`).join(', ')}, updated_at = ? WHERE id = ?`,
    ).run(...columns.map((c) => input[c] as string | null), stamp(), row.id);
  return getTemplate(db, therapistId, id);
}

export function archiveTemplate(db: Db, therapistId: number, id: number): void {
  const row = own(db, therapistId, id);
  db.prepare('UPDATE treatment_plan_templates SET archived_at = ?, is_shared = 0 WHERE id = ?').run(stamp(), row.id);
}

export function shareTemplate(db: Db, therapistId: number, id: number, shareUrl: (token: string) => string): Fields {
  const row = own(db, therapistId, id);
  const token = row.share_token ?? randomBytes(18).toString('base64url');
  db.prepare('UPDATE treatment_plan_templates SET share_token = ?, is_shared = 1 WHERE id = ?').run(token, row.id);
  return { share_url: shareUrl(token) };
}

export function unshareTemplate(db: Db, therapistId: number, id: number): Fields {
  const row = own(db, therapistId, id);
  db.prepare('UPDATE treatment_plan_templates SET is_shared = 0 WHERE id = ?').run(row.id);
  return { share_url: null };
}

function sharedRow(db: Db, token: string): TemplateRow {
  const row = /^[A-Za-z0-9_-]{10,64}$/.test(token)
    ? (db
        .prepare(
          'SELECT * FROM treatment_plan_templates WHERE share_token = ? AND is_shared = 1 AND archived_at IS NULL',
        )
        .get(token) as TemplateRow | undefined)
    : undefined;
  if (!row) throw new ApiError(404, 'This shared template link is no longer available.');
  return row;
}

function ownerOf(db: Db, therapistId: number | null): { display_name: string; training_program: string | null } {
  const row = db
    .prepare(
      `SELECT t.first_name || ' ' || t.last_name AS display_name,
              (SELECT json_extract(w.data, '$.training_program') FROM onboarding_wizards w
                WHERE w.therapist_id = t.id AND w.wizard = 'trainee') AS training_program
         FROM therapists t WHERE t.id = ?`,
    )
    .get(therapistId) as { display_name: string; training_program: string | null } | undefined;
  return row ?? { display_name: 'Nuvo', training_program: null };
}

const alreadyCloned = (db: Db, therapistId: number, sourceId: number) =>
  Boolean(
    db
      .prepare(
        'SELECT 1 FROM treatment_plan_templates WHERE therapist_id = ? AND cloned_from_id = ? AND archived_at IS NULL',
      )
      .get(therapistId, sourceId),
  );

export function sharedView(db: Db, therapistId: number, token: string): Fields {
  const row = sharedRow(db, token);
  return {
    template: full(row),
    source: ownerOf(db, row.therapist_id),
    is_owner: row.therapist_id === therapistId,
    already_cloned: alreadyCloned(db, therapistId, row.id),
  };
}

export function cloneShared(db: Db, therapistId: number, token: string): Fields {
  const row = sharedRow(db, token);
  if (row.therapist_id === therapistId) return { template_id: row.id };
  const existing = db
    .prepare(
      'SELECT id FROM treatment_plan_templates WHERE therapist_id = ? AND cloned_from_id = ? AND archived_at IS NULL',
    )
    .pluck()
    .get(therapistId, row.id) as number | undefined;
  if (existing) return { template_id: existing };
  const at = stamp();
  const id = db
    .prepare(
      `INSERT INTO treatment_plan_templates (therapist_id, name, description, presenting_concern, discipline, structure_type, structure_json, cloned_from_id, cloned_from_name, created_at, updated_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      therapistId,
      row.name,
      row.description,
      row.presenting_concern,
      row.discipline,
      row.structure_type,
      row.structure_json,
      row.id,
      ownerOf(db, row.therapist_id).display_name,
      at,
      at,
    ).lastInsertRowid;
  return { template_id: Number(id) };
}

/** Templates shared by peers of the same training program (as each named it in setup). */
export function cohortFeed(db: Db, therapistId: number, limit: number): Fields {
  const program = ownerOf(db, therapistId).training_program;
  if (!program) return { templates: [], reason: 'no_program_set' };
  const rows = db
    .prepare(
      `SELECT t.* FROM treatment_plan_templates t JOIN onboarding_wizards w ON w.therapist_id = t.therapist_id AND w.wizard = 'trainee'
        WHERE t.is_shared = 1 AND t.archived_at IS NULL AND t.therapist_id <> ?
          AND lower(trim(json_extract(w.data, '$.training_program'))) = lower(trim(?))
        ORDER BY t.updated_at DESC LIMIT ?`,
    )
    .all(therapistId, program, limit) as TemplateRow[];
  const clones = db
    .prepare('SELECT COUNT(*) FROM treatment_plan_templates WHERE cloned_from_id = ? AND archived_at IS NULL')
    .pluck();
  return {
    templates: rows.map((row) => {
      const structure = structureOf(row);
      const owner = ownerOf(db, row.therapist_id);
      return {
        template_id: row.id,
        share_token: row.share_token,
        name: row.name,
        description: row.description,
        presenting_concern: row.presenting_concern,
        discipline: row.discipline,
        clone_count: clones.get(row.id) as number,
        apply_count: row.apply_count,
        shared_by_name: owner.display_name,
        training_program: owner.training_program,
        phase_count: structure.phases.length,
        goal_count: goalCount(structure),
        already_cloned: alreadyCloned(db, therapistId, row.id),
      };
    }),
    reason: null,
  };
}

const MEASURE_HINTS: Record<string, 'phq9' | 'gad7' | 'pcl5'> = { 'phq-9': 'phq9', 'gad-7': 'gad7', 'pcl-5': 'pcl5' };

/** A measure named in a placeholder ("PHQ-9 below 10") links the goal to it. */
export function measureIn(text: string): 'phq9' | 'gad7' | 'pcl5' | null {
  const found = /\b(phq-?9|gad-?7|pcl-?5)\b/i
    .exec(text)?.[1]
    ?.toLowerCase()
    .replace(/^(phq|gad|pcl)-?/, '$1-');
  const key = found ? MEASURE_HINTS[found] : undefined;
  return key && isLinkedMeasure(key) ? key : null;
}

/** Adds the template's goals, phase by phase, to an open plan; a signed plan refuses first. */
export function applyTemplate(db: Db, therapistId: number, planId: number, templateId: number): Fields {
  const plan: PlanRow = writablePlan(db, therapistId, planId);
  const row = readable(db, therapistId, templateId);
  const structure = structureOf(row);
  let added = 0;
  db.transaction(() => {
    for (const phase of structure.phases)
      for (const goal of phase.goals) {
        insertGoal(db, plan, {
          goal_text: goal.text_placeholder,
          target_metric: goal.measure_placeholder || null,
          linked_assessment_type: measureIn(goal.measure_placeholder),
          interventions: goal.interventions,
        });
        added += 1;
      }
    db.prepare('UPDATE treatment_plan_templates SET apply_count = apply_count + 1 WHERE id = ?').run(row.id);
    const next = db
      .prepare(
        `SELECT COALESCE(MAX(r.revision_num), 0) + 1 FROM treatment_plan_revisions r JOIN treatment_plans p ON p.id = r.plan_id WHERE p.patient_id = ?`,
      )
      .pluck()
      .get(plan.patient_id) as number;
    db.prepare(
      'INSERT INTO treatment_plan_revisions (plan_id, revision_num, change_kind, change_detail, created_at) VALUES (?, ?, ?, ?, ?)',
    ).run(plan.id, next, 'template_applied', row.name.slice(0, 200), stamp());
  })();
  return { added };
}
