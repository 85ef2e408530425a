import type { Db } from '../db.js';
import { badRequest, type Fields, isCalendarDate } from '../http.js';
import { getPatient, type PatientRecord } from '../patients/store.js';
import {
  answersAllowed,
  answersFromResponses,
  instrumentById,
  type Instrument,
  maxScore,
  scoreAnswers,
  severityFor,
  trendOf,
} from './scoring.js';
import { raiseAlert } from './alerts.js';
import { type AssessmentRow, now, parseJson } from './rows.js';

/**
 * Administrations of a client's measures, links the client answers without signing in, mood
 * check-ins and the alerts they raise. Change and trend are worked out when read, from the
 * administrations before each one, so an import or a late link never leaves them stale.
 */
export function recordsOf(rows: readonly AssessmentRow[]): Fields[] {
  const series = new Map<string, number[]>();
  return rows.map((row) => {
    const key = `${row.template_type}\u0000${row.member_label ?? ''}`;
    const before = series.get(key) ?? [];
    const score = typeof row.total_score === 'number' ? row.total_score : null;
    const previous = before.length > 0 ? (before[before.length - 1] as number) : null;
    const after = score === null ? before : [...before, score];
    series.set(key, after);
    const riskFlags = parseJson<string[]>(row.risk_flags, []);
    return {
      id: row.id,
      patient_id: row.patient_id,
      template_type: row.template_type,
      total_score: row.total_score,
      severity_level: row.severity_level,
      severity: row.severity_level,
      severity_color: row.severity_color ?? '#6B7280',
      score_change: previous !== null && score !== null ? score - previous : null,
      risk_flags: riskFlags,
      trend: trendOf(instrumentById(row.template_type), after) ?? 'STABLE',
      clusters: parseJson<Record<string, number> | null>(row.clusters, null),
      member_label: row.member_label,
      notes: row.notes,
      session_id: row.session_id,
      source: row.source,
      administered_at: row.administered_at,
      completed_at: row.completed_at,
      created_at: row.created_at,
    };
  });
}

export function rowsOfPatient(db: Db, patientId: number): AssessmentRow[] {
  return db
    .prepare('SELECT * FROM assessments WHERE patient_id = ? ORDER BY administered_at, id')
    .all(patientId) as AssessmentRow[];
}

/**
 * Each client's latest measure, read from the administrations themselves so the caseload and the
 * chart header can never disagree with the measure history. The newest administration wins; of
 * several given at the same time, the first given. Its trend is the direction of its score against
 * the one before it on the same instrument.
 */
export function latestMeasures(db: Db, therapistId: number, patientId?: number): Map<number, Fields> {
  const rows = db
    .prepare(
      `SELECT a.* FROM assessments a JOIN patients p ON p.id = a.patient_id
       WHERE p.therapist_id = ? AND (? IS NULL OR a.patient_id = ?)
       ORDER BY a.patient_id, a.administered_at, a.id`,
    )
    .all(therapistId, patientId ?? null, patientId ?? null) as AssessmentRow[];
  const byPatient = new Map<number, AssessmentRow[]>();
  for (const row of rows) byPatient.set(row.patient_id, [...(byPatient.get(row.patient_id) ?? []), row]);
  const latest = new Map<number, Fields>();
  for (const [id, own] of byPatient) {
    let newest: Fields | undefined;
    for (const record of recordsOf(own)) {
      if (typeof record.total_score !== 'number') continue;
      if (!newest || String(record.administered_at) > String(newest.administered_at)) newest = record;
    }
    if (!newest) continue;
    const change = typeof newest.score_change === 'number' ? newest.score_change : 0;
    latest.set(id, {
      type: newest.template_type,
      score: newest.total_score,
      // The chips colour the score by its severity, not by one calm colour for every score.
      severity_level: newest.severity_level ?? null,
      severity_color: newest.severity_color ?? null,
      ...(change > 0 ? { trend: 'up' } : change < 0 ? { trend: 'down' } : {}),
      administered_at: newest.administered_at,
    });
  }
  return latest;
}

/** Newest first, as the chart lists them. */
export function listAssessments(db: Db, therapistId: number, patientId: number): Fields[] {
  getPatient(db, therapistId, patientId);
  return recordsOf(rowsOfPatient(db, patientId)).reverse();
}

export function instrumentOf(id: unknown): Instrument {
  const instrument = typeof id === 'string' ? instrumentById(id) : undefined;
  if (!instrument) throw badRequest('Unknown assessment type.');
  return instrument;
}

export function memberLabel(value: unknown): string | null {
  return typeof value === 'string' && value.trim() ? value.trim().slice(0, 80) : null;
}

export interface AdministerInput {
  patientId: number;
  templateType: unknown;
  responses: unknown;
  notes?: unknown;
  memberLabel?: unknown;
  sessionId?: unknown;
  source?: 'clinician' | 'link' | 'note';
  administeredAt?: string;
}

export function client(patient: PatientRecord): string {
  return String(patient.display_name ?? patient.client_id ?? 'Client');
}

/** Scores and stores a complete administration; refuses partial or out-of-range answers. */
export function administer(db: Db, therapistId: number, input: AdministerInput): Fields {
  const patient = getPatient(db, therapistId, input.patientId);
  const instrument = instrumentOf(input.templateType);
  const answers = answersFromResponses(instrument, input.responses);
  if (!answersAllowed(instrument, answers)) throw badRequest('An answer is not one of the options of its question.');
  const score = scoreAnswers(instrument, answers);
  if (!score.complete) throw badRequest('Please answer all questions.');
  const notes = typeof input.notes === 'string' ? input.notes.slice(0, 4000) : null;
  const sessionId = typeof input.sessionId === 'number' && Number.isInteger(input.sessionId) ? input.sessionId : null;
  const at = input.administeredAt ?? now();
  const clusters: Record<string, number> = {};
  instrument.questions.forEach((question, index) => {
    if (question.cluster) clusters[question.cluster] = (clusters[question.cluster] ?? 0) + (answers[index] ?? 0);
  });
  const result = db
    .prepare(
      `INSERT INTO assessments (patient_id, template_type, responses, total_score, severity_level, severity_color,
        risk_flags, clusters, member_label, notes, session_id, source, administered_at, completed_at, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      patient.id,
      instrument.id,
      JSON.stringify(answers),
      score.total,
      score.level?.label ?? null,
      score.level?.color ?? null,
      JSON.stringify(score.riskFlags),
      Object.keys(clusters).length > 0 ? JSON.stringify(clusters) : null,
      memberLabel(input.memberLabel),
      notes,
      sessionId,
      input.source ?? 'clinician',
      at,
      at,
      now(),
    );
  const id = Number(result.lastInsertRowid);
  if (score.riskFlags.length > 0) {
    raiseAlert(db, therapistId, patient.id, {
      severity: 'CRITICAL',
      alert_type: 'risk_item',
      title: `${instrument.name}: risk item endorsed`,
      description: `${client(patient)} endorsed a risk item (${instrument.name} ${String(score.total)}, ${score.level?.label ?? 'no level'}). Review and update the safety plan.`,
      created_at: at,
    });
  }
  const record = recordsOf(rowsOfPatient(db, patient.id)).find((row) => row.id === id) as Fields;
  return { ...record, show_crisis_resources: score.showCrisisResources };
}

/** Scores taken over from a document: total and date only, checked against the instrument's range. */
export function importAssessments(db: Db, therapistId: number, patientId: number, entries: unknown): Fields {
  getPatient(db, therapistId, patientId);
  if (!Array.isArray(entries) || entries.length === 0) throw badRequest('No assessments to import.');
  if (entries.length > 200) throw badRequest('At most 200 assessments can be imported at once.');
  const clean = entries.map((entry: Fields, index) => {
    const instrument = instrumentOf(entry?.template_type);
    const total = entry?.total_score;
    if (typeof total !== 'number' || !Number.isFinite(total) || total < 0 || total > maxScore(instrument)) {
      throw badRequest(`Assessment ${index + 1}: the score is outside the range of ${instrument.name}.`);
    }
    const date = typeof entry.administered_at === 'string' ? entry.administered_at : '';
    const when = isCalendarDate(date) ? `${date}T12:00:00.000Z` : date;
    if (Number.isNaN(Date.parse(when))) throw badRequest(`Assessment ${index + 1}: the date is not valid.`);
    return {
      instrument,
      total,
      when: new Date(when).toISOString(),
      notes: typeof entry.notes === 'string' ? entry.notes.slice(0, 2000) : null,
    };
  });
  const insert = db.prepare(
    `INSERT INTO assessments (patient_id, template_type, total_score, severity_level, severity_color, notes, source,
      administered_at, completed_at, created_at) VALUES (?, ?, ?, ?, ?, ?, 'import', ?, ?, ?)`,
  );
  db.transaction(() => {
    for (const entry of clean) {
      const level = severityFor(entry.instrument, entry.total);
      insert.run(
        patientId,
        entry.instrument.id,
        entry.total,
        level?.label ?? null,
        level?.color ?? null,
        entry.notes,
        entry.when,
        entry.when,
        now(),
      );
    }
  })();
  return { imported: clean.length };
}
