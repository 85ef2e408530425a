import path from 'node:path';
import type { ChartRecordSource, ExportFile } from '../shared/chartRecords.js';
import { listDocuments } from './store.js';
import { events, exportFiles } from './timeline.js';

/** The vault's documents: on the timeline, as their own bytes in the record export, and counted. */
export const documentRecords: ChartRecordSource = {
  kind: 'document',
  events,
  exportFiles: (db, patientId): ExportFile[] =>
    exportFiles(db, patientId).map((file) => {
      const base = path.posix.basename(file.name);
      const extension = path.posix.extname(base).slice(1);
      return {
        folder: 'documents',
        name: extension ? base.slice(0, -(extension.length + 1)) : base,
        extension: extension || 'bin',
        content: new Uint8Array(file.bytes),
      };
    }),
  summary: (db, patientId) => ({ documents: listDocuments(db, patientId).length }),
};
