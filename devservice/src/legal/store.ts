import type { Db } from '../db.js';

export interface LegalDocument {
  kind: string;
  version: string;
  title: string;
}

/** The documents in force; a new version of one asks everybody to accept it again. */
export const CURRENT_LEGAL_DOCUMENTS: readonly LegalDocument[] = [
  { kind: 'terms', version: '2026-01', title: 'Terms of Service' },
  { kind: 'privacy', version: '2026-01', title: 'Privacy Policy' },
  { kind: 'baa', version: '2026-01', title: 'Business Associate Agreement' },
];

export function documentsNeeded(db: Db, therapistId: number): string[] {
  const accepted = db
    .prepare('SELECT 1 FROM legal_acceptances WHERE therapist_id = ? AND doc_kind = ? AND doc_version = ?')
    .pluck();
  return CURRENT_LEGAL_DOCUMENTS.filter((doc) => !accepted.get(therapistId, doc.kind, doc.version)).map(
    (doc) => doc.kind,
  );
}

export function recordAcceptance(db: Db, therapistId: number, doc: LegalDocument, at = new Date().toISOString()): void {
  db.prepare(
    `INSERT INTO legal_acceptances (therapist_id, doc_kind, doc_version, accepted_at) VALUES (?, ?, ?, ?)
     ON CONFLICT DO NOTHING`,
  ).run(therapistId, doc.kind, doc.version, at);
}
