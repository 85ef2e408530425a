import type { Db } from '../db.js';
import type { ChartEvent, ChartRecordSource, ExportFile } from '../shared/chartRecords.js';

/** Letters drafted and finalized, on the timeline and as text in the record export. */

interface LetterRow {
  id: number;
  title: string;
  content: string;
  status: string;
  created_at: string;
  updated_at: string;
}

const rowsOf = (db: Db, patientId: number) =>
  db
    .prepare(
      'SELECT id, title, content, status, created_at, updated_at FROM patient_letters WHERE patient_id = ? ORDER BY id',
    )
    .all(patientId) as LetterRow[];

const events = (db: Db, patientId: number): ChartEvent[] =>
  rowsOf(db, patientId).map((row) => ({
    id: `letter:${row.id}`,
    source: 'letter',
    title: row.status === 'finalized' ? 'Letter finalized' : 'Letter drafted',
    action: row.status,
    detail: row.title,
    severity: row.status === 'finalized' ? 'success' : 'info',
    actor: 'clinician',
    createdAt: row.status === 'finalized' ? row.updated_at : row.created_at,
  }));

const exportFiles = (db: Db, patientId: number): ExportFile[] =>
  rowsOf(db, patientId).map((row) => ({
    folder: 'letters',
    name: `${row.id} ${row.title}${row.status === 'finalized' ? '' : ' (draft)'}`,
    extension: 'txt',
    content: row.content,
  }));

export const letterRecords: ChartRecordSource = {
  kind: 'letter',
  events,
  exportFiles,
  summary: (db, patientId) => ({ letters: rowsOf(db, patientId).length }),
};
