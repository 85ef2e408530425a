import type { Db } from '../db.js';
import type { ChartEvent, ChartRecordSource, ExportFile } from '../shared/chartRecords.js';
import { textExport } from './notes.js';
import { recordOf, type SessionRow } from './store.js';

/** Sessions held and notes signed on the chart's timeline; each note as text in the record export. */

const rowsOf = (db: Db, patientId: number) =>
  db
    .prepare('SELECT * FROM patient_sessions WHERE patient_id = ? ORDER BY session_date, id')
    .all(patientId) as SessionRow[];

function events(db: Db, patientId: number): ChartEvent[] {
  return rowsOf(db, patientId).flatMap((row): ChartEvent[] => {
    const format = row.note_format === 'DMH_SIR' ? 'DMH SIR' : row.note_format;
    const held: ChartEvent = {
      id: `session:${row.id}`,
      source: 'session',
      title: 'Session',
      action: 'held',
      detail: `${format} note${row.signed_at ? '' : ' · draft'}`,
      severity: 'info',
      actor: 'clinician',
      createdAt: row.created_at,
      day: row.session_date,
    };
    if (!row.signed_at) return [held];
    return [
      held,
      {
        id: `note:${row.id}`,
        source: 'note',
        title: 'Note signed',
        action: 'signed',
        detail: `${format} note`,
        severity: 'success',
        actor: 'clinician',
        createdAt: row.signed_at,
      },
    ];
  });
}

function exportFiles(
  db: Db,
  patientId: number,
  context: Parameters<NonNullable<ChartRecordSource['exportFiles']>>[2],
): ExportFile[] {
  return rowsOf(db, patientId).map((row) => ({
    folder: 'notes',
    name: `${row.session_date} session ${row.id}${row.signed_at ? '' : ' draft'}`,
    extension: 'txt',
    content: textExport(context, [recordOf(db, row)]),
  }));
}

const summary = (db: Db, patientId: number) => {
  const rows = rowsOf(db, patientId);
  return { sessions: rows.length, signed_notes: rows.filter((row) => row.signed_at).length };
};

export const sessionRecords: ChartRecordSource = { kind: 'note', events, exportFiles, summary };
