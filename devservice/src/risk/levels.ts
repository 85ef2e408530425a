import type { Db } from '../db.js';
import { badRequest, type Fields } from '../http.js';
import { answersFromResponses, instrumentById } from '../assessments/scoring.js';
import { getPatient } from '../patients/store.js';
import { isLevel, type Level, suggestedLevel } from './rules.js';
import { allNewestFirst, authorName, noteOf, now, parse } from './records.js';

// ---- risk levels ----------------------------------------------------------------------------

interface LevelRow {
  id: number;
  level: Level;
  rationale: string;
  set_at: string;
  source_assessment_id: number | null;
  author_id: number;
}

const levelRecord = (db: Db, row: LevelRow): Fields => ({
  id: row.id,
  level: row.level,
  rationale: row.rationale,
  set_at: row.set_at,
  source_assessment_id: row.source_assessment_id,
  set_by: authorName(db, row.author_id),
});

/** A stored administration's answers in item order; null for an unknown instrument. */
export function answersOf(templateType: string, responses: string): (number | null)[] | null {
  const instrument = instrumentById(templateType);
  if (!instrument) return null;
  // Administrations store their answers in item order; older rows may hold the response objects.
  const stored = parse<unknown[]>(responses, []);
  if (!Array.isArray(stored)) return null;
  return stored.every((value) => value === null || typeof value === 'number')
    ? instrument.questions.map((_question, index) => (stored[index] as number | null | undefined) ?? null)
    : answersFromResponses(instrument, stored);
}

/** The newest C-SSRS or ASQ of the client, as a suggested level; null without one. */
export function riskSuggestion(db: Db, patientId: number): Fields | null {
  const row = db
    .prepare(
      `SELECT id, template_type, responses, severity_level, administered_at FROM assessments
       WHERE patient_id = ? AND template_type IN ('cssrs', 'asq') ORDER BY administered_at DESC, id DESC LIMIT 1`,
    )
    .get(patientId) as
    | {
        id: number;
        template_type: 'cssrs' | 'asq';
        responses: string;
        severity_level: string | null;
        administered_at: string;
      }
    | undefined;
  if (!row) return null;
  const answers = answersOf(row.template_type, row.responses);
  if (!answers) return null;
  const level = suggestedLevel(row.template_type, answers);
  if (!level) return null;
  return {
    level,
    source_type: row.template_type,
    source_assessment_id: row.id,
    administered_at: row.administered_at,
    severity_level: row.severity_level,
  };
}

export function riskLevels(db: Db, therapistId: number, patientId: number): Fields {
  getPatient(db, therapistId, patientId);
  const history = allNewestFirst<LevelRow>(db, 'risk_levels', patientId).map((row) => levelRecord(db, row));
  return { current: history[0] ?? null, history, suggestion: riskSuggestion(db, patientId) };
}

export function recordLevel(
  db: Db,
  therapistId: number,
  patientId: number,
  input: { level: unknown; rationale?: unknown; sourceAssessmentId?: unknown },
  at = now(),
): Fields {
  getPatient(db, therapistId, patientId);
  if (!isLevel(input.level)) throw badRequest('Choose a risk level: high, moderate or low.');
  const rationale = noteOf({ rationale: input.rationale }, 'rationale');
  let source: number | null = null;
  if (input.sourceAssessmentId !== undefined && input.sourceAssessmentId !== null && input.sourceAssessmentId !== '') {
    source = Number(input.sourceAssessmentId);
    const owned = Number.isSafeInteger(source)
      ? db.prepare('SELECT 1 FROM assessments WHERE id = ? AND patient_id = ?').get(source, patientId)
      : undefined;
    if (!owned) throw badRequest('That assessment is not in this chart.');
  }
  const result = db
    .prepare(
      'INSERT INTO risk_levels (patient_id, author_id, level, rationale, source_assessment_id, set_at) VALUES (?, ?, ?, ?, ?, ?)',
    )
    .run(patientId, therapistId, input.level, rationale, source, at);
  const row = db.prepare('SELECT * FROM risk_levels WHERE id = ?').get(result.lastInsertRowid) as LevelRow;
  return levelRecord(db, row);
}
