import type { Db } from '../db.js';
import type { ChartEvent } from '../records/timeline.js';
import { documentFile, listDocuments } from './store.js';

/** Documents added to the chart, for the chart timeline. */
export function events(db: Db, patientId: number): ChartEvent[] {
  return listDocuments(db, patientId).map((document) => ({
    id: `document-${String(document.id)}`,
    source: 'document',
    title: `${String(document.kind_label)} uploaded`,
    action: document.locked ? 'document_signed' : 'document_uploaded',
    detail: String(document.document_label || document.original_name),
    severity: 'info',
    actor: 'clinician',
    createdAt: String(document.created_at),
  }));
}

/**
 * Every document's bytes for the full-record export, each under a safe, unique name (two uploads
 * called "scan.pdf" become "3-scan.pdf" and "7-scan.pdf").
 */
export function exportFiles(db: Db, patientId: number): { name: string; mime: string; bytes: Buffer }[] {
  return listDocuments(db, patientId).map((document) => {
    const file = documentFile(db, patientId, document.id as number);
    return { ...file, name: `documents/${String(document.id)}-${file.name}` };
  });
}
