import type { Db } from '../db.js';
import type { ChartEvent, ChartRecordSource, ExportFile } from '../shared/chartRecords.js';
import { currentRisk } from './current.js';

/** Risk levels set and safety-plan saves and reviews, on the timeline and in the record export. */

const SEVERITY = { high: 'error', moderate: 'warn', low: 'info' } as const;

function levels(db: Db, patientId: number) {
  return db
    .prepare(
      `SELECT r.id, r.level, r.rationale, r.set_at, t.first_name || ' ' || t.last_name AS author
         FROM risk_levels r LEFT JOIN therapists t ON t.id = r.author_id WHERE r.patient_id = ? ORDER BY r.set_at, r.id`,
    )
    .all(patientId) as {
    id: number;
    level: 'high' | 'moderate' | 'low';
    rationale: string;
    set_at: string;
    author: string | null;
  }[];
}

function planEvents(db: Db, patientId: number) {
  return db
    .prepare(
      `SELECT e.id, e.kind, e.at, e.content FROM risk_safety_plan_events e JOIN risk_safety_plans p ON p.id = e.plan_id
        WHERE p.patient_id = ? ORDER BY e.at, e.id`,
    )
    .all(patientId) as { id: number; kind: 'saved' | 'reviewed'; at: string; content: string | null }[];
}

function events(db: Db, patientId: number): ChartEvent[] {
  return [
    ...levels(db, patientId).map((row): ChartEvent => ({
      id: `risk_level:${row.id}`,
      source: 'risk_level',
      title: `Risk level set to ${row.level}`,
      action: row.level,
      detail: row.rationale,
      severity: SEVERITY[row.level],
      actor: 'clinician',
      createdAt: row.set_at,
    })),
    ...planEvents(db, patientId).map((row): ChartEvent => ({
      id: `safety_plan:${row.id}`,
      source: 'safety_plan',
      title: row.kind === 'reviewed' ? 'Safety plan reviewed' : 'Safety plan saved',
      action: row.kind,
      detail: '',
      severity: 'info',
      actor: 'clinician',
      createdAt: row.at,
    })),
  ];
}

function exportFiles(db: Db, patientId: number): ExportFile[] {
  const files: ExportFile[] = [];
  const history = levels(db, patientId);
  if (history.length)
    files.push({
      folder: 'risk',
      name: 'risk-levels',
      extension: 'txt',
      content: `${history.map((r) => `${r.set_at}  ${r.level.toUpperCase()}  ${r.author ?? ''}\n  ${r.rationale}`).join('\n')}\n`,
    });
  const plan = db.prepare('SELECT content, updated_at FROM risk_safety_plans WHERE patient_id = ?').get(patientId) as
    { content: string; updated_at: string } | undefined;
  if (plan) files.push({ folder: 'risk', name: 'safety-plan', extension: 'json', content: plan.content });
  return files;
}

const summary = (db: Db, patientId: number) => {
  // The one current risk the chart header shows, from every signal; unknown stays unknown.
  const current = currentRisk(db, patientId);
  return {
    current_level: current.level,
    current_source: current.source?.kind ?? null,
    safety_plan: Boolean(db.prepare('SELECT 1 FROM risk_safety_plans WHERE patient_id = ?').get(patientId)),
  };
};

export const riskRecords: ChartRecordSource = { kind: 'risk', events, exportFiles, summary };
