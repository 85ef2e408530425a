import type { Db } from '../db.js';
import { ApiError, badRequest, type Fields, notFound } from '../http.js';
import { sha256Hex } from '../shared/signatures.js';
import { sniffDocument } from './sniff.js';

export const DOCUMENT_KINDS: Record<string, string> = {
  consent: 'Consent',
  roi: 'Release of Info',
  insurance_card: 'Insurance',
  external_record: 'External Record',
  assessment: 'Assessment',
  correspondence: 'Correspondence',
  legal: 'Legal',
  clinical: 'Clinical',
  other: 'Other',
  record: 'Record',
  intake_source: 'Intake source',
};

export const SIGNED_DOCUMENT = 'This document is signed and can no longer be changed or deleted.';

const EXTENSION: Record<string, string> = { jpeg: 'jpg', heic: 'heic' };

/** A name safe to hand to any file system and header: no folders, no controls, the true extension. */
export function safeName(original: string, fileType: string): string {
  const base = (original.split(/[\\/]/).pop() ?? '')
    .replace(/\.[^.]*$/, '')
    .replace(/[^A-Za-z0-9 ._-]+/g, '-')
    .replace(/^[\s.-]+|[\s.-]+$/g, '')
    .slice(0, 80);
  return `${base || 'document'}.${EXTENSION[fileType] ?? fileType}`;
}

const COLUMNS = `id, document_kind, document_label, original_name, file_type, mime, size, sha256, signed_at, created_at`;

interface DocumentRow {
  id: number;
  document_kind: string;
  document_label: string;
  original_name: string;
  file_type: string;
  mime: string;
  size: number;
  sha256: string;
  signed_at: string | null;
  created_at: string;
}

const view = (row: DocumentRow) => ({
  ...row,
  is_image: row.mime.startsWith('image/') && row.file_type !== 'heic',
  kind_label: DOCUMENT_KINDS[row.document_kind] ?? row.document_kind,
  locked: row.signed_at !== null,
});

export function listDocuments(db: Db, patientId: number): Fields[] {
  const rows = db
    .prepare(`SELECT ${COLUMNS} FROM chart_documents WHERE patient_id = ? ORDER BY created_at DESC, id DESC`)
    .all(patientId) as DocumentRow[];
  return rows.map(view);
}

export interface NewDocument {
  kind: string;
  label: string;
  originalName: string;
  bytes: Buffer;
  /** Set for a document that is itself a signed record: it can never be changed or deleted. */
  signedAt?: string | null;
  createdAt?: string;
}

export function storeDocument(db: Db, patientId: number, document: NewDocument): Fields {
  if (!DOCUMENT_KINDS[document.kind]) throw badRequest('Choose one of the document kinds.');
  if (document.label.length > 200) throw badRequest('That label is too long.');
  const sniffed = sniffDocument(document.bytes);
  const result = db
    .prepare(
      `INSERT INTO chart_documents (patient_id, document_kind, document_label, original_name, file_type, mime, size,
         sha256, bytes, signed_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      patientId,
      document.kind,
      document.label,
      safeName(document.originalName, sniffed.file_type),
      sniffed.file_type,
      sniffed.mime,
      document.bytes.length,
      sha256Hex(document.bytes),
      document.bytes,
      document.signedAt ?? null,
      document.createdAt ?? new Date().toISOString(),
    );
  return documentById(db, patientId, Number(result.lastInsertRowid));
}

export function documentById(db: Db, patientId: number, id: number): Fields {
  const row = db
    .prepare(`SELECT ${COLUMNS} FROM chart_documents WHERE id = ? AND patient_id = ?`)
    .get(id, patientId) as DocumentRow | undefined;
  if (!row) throw notFound('That document is no longer on this chart.');
  return view(row);
}

export function documentFile(db: Db, patientId: number, id: number): { name: string; mime: string; bytes: Buffer } {
  const row = db
    .prepare('SELECT original_name, mime, bytes FROM chart_documents WHERE id = ? AND patient_id = ?')
    .get(id, patientId) as { original_name: string; mime: string; bytes: Buffer } | undefined;
  if (!row) throw notFound('That document is no longer on this chart.');
  return { name: row.original_name, mime: row.mime, bytes: row.bytes };
}

export function deleteDocument(db: Db, patientId: number, id: number): void {
  const document = documentById(db, patientId, id);
  if (document.locked) throw new ApiError(423, SIGNED_DOCUMENT);
  db.prepare('DELETE FROM chart_documents WHERE id = ? AND patient_id = ? AND signed_at IS NULL').run(id, patientId);
}

/** The header value that makes a browser save the file instead of opening it in the page. */
export function attachment(name: string): string {
  return `attachment; filename="${name.replace(/["\\]/g, '')}"; filename*=UTF-8''${encodeURIComponent(name)}`;
}
