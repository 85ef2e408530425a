import type { Db } from '../db.js';
import type { ChartEvent, ChartRecordSource, ExportFile } from '../shared/chartRecords.js';
import { instrumentById } from './scoring.js';
import { recordsOf, rowsOfPatient } from './store.js';

/** Measures given, and check-ins the client answered, on the chart's timeline; all scores in the export. */

const nameOf = (type: unknown) => instrumentById(String(type))?.name ?? String(type);

function events(db: Db, patientId: number): ChartEvent[] {
  const measures = recordsOf(rowsOfPatient(db, patientId)).map((record): ChartEvent => {
    const flags = Array.isArray(record.risk_flags) ? record.risk_flags.length : 0;
    const score = record.total_score === null ? 'Not scored' : `Score ${String(record.total_score)}`;
    const severity = record.severity_level ? ` · ${String(record.severity_level)}` : '';
    return {
      id: `assessment:${String(record.id)}`,
      source: 'assessment',
      title: `${nameOf(record.template_type)}${record.member_label ? ` (${String(record.member_label)})` : ''}`,
      action: 'completed',
      detail: `${score}${severity}${flags ? ` · ${flags} risk item${flags === 1 ? '' : 's'} flagged` : ''}`,
      severity: flags ? 'error' : 'info',
      actor: record.source === 'link' ? 'client' : 'clinician',
      createdAt: String(record.administered_at),
    };
  });
  const checkins = db
    .prepare(
      'SELECT id, mood_score, completed_at FROM assessment_checkins WHERE patient_id = ? AND completed_at IS NOT NULL',
    )
    .all(patientId) as { id: number; mood_score: number | null; completed_at: string }[];
  return [
    ...measures,
    ...checkins.map((row): ChartEvent => ({
      id: `checkin:${row.id}`,
      source: 'portal',
      title: 'Check-in answered',
      action: 'checkin',
      detail: row.mood_score === null ? 'No mood given' : `Mood ${row.mood_score}`,
      severity: 'info',
      actor: 'client',
      createdAt: row.completed_at,
    })),
  ];
}

const csvCell = (value: unknown) => {
  const text = value === null || value === undefined ? '' : String(value);
  // A leading formula character is neutralised so a spreadsheet shows the text instead of running it.
  const safe = /^[=+\-@\t\r]/.test(text) ? `'${text}` : text;
  return /[",\n\r]/.test(safe) ? `"${safe.replace(/"/g, '""')}"` : safe;
};

function exportFiles(db: Db, patientId: number): ExportFile[] {
  const records = recordsOf(rowsOfPatient(db, patientId));
  if (records.length === 0) return [];
  const header = [
    'administered_at',
    'instrument',
    'member',
    'total_score',
    'severity',
    'change',
    'risk_flags',
    'source',
  ];
  const lines = records.map((r) =>
    [
      r.administered_at,
      nameOf(r.template_type),
      r.member_label,
      r.total_score,
      r.severity_level,
      r.score_change,
      (r.risk_flags as string[]).join('; '),
      r.source,
    ]
      .map(csvCell)
      .join(','),
  );
  return [
    {
      folder: 'assessments',
      name: 'scores',
      extension: 'csv',
      content: `${[header.join(','), ...lines].join('\n')}\n`,
    },
  ];
}

const summary = (db: Db, patientId: number) => ({ administrations: rowsOfPatient(db, patientId).length });

export const assessmentRecords: ChartRecordSource = { kind: 'assessment', events, exportFiles, summary };
