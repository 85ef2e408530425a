import type { FastifyPluginAsync } from 'fastify';
import { bodyOf, text } from '../auth/input.js';
import { requireAccount } from '../auth/sessions.js';
import type { Db } from '../db.js';
import { ApiError, badRequest } from '../http.js';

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
  const accepted = db.prepare('SELECT 1 FROM legal_acceptances WHERE therapist_id = ? AND doc_kind = ? AND doc_version = ?').pluck();
  return CURRENT_LEGAL_DOCUMENTS.filter((doc) => !accepted.get(therapistId, doc.kind, doc.version)).map((doc) => doc.kind);
}

export function recordAcceptance(db: Db, therapistId: number, doc: LegalDocument, at = new Date().toISOString()): void {
  db.prepare(
    `INSERT INTO legal_acceptances (therapist_id, doc_kind, doc_version, accepted_at) VALUES (?, ?, ?, ?)
     ON CONFLICT DO NOTHING`,
  ).run(therapistId, doc.kind, doc.version, at);
}

export const legalRoutes: FastifyPluginAsync = async (app) => {
  app.get('/legal/current', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    return { documents: CURRENT_LEGAL_DOCUMENTS, needs: documentsNeeded(app.db, therapistId) };
  });

  app.post('/legal/accept', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const fields = bodyOf(request);
    const kind = text(fields, 'doc_kind', { max: 64 });
    const version = text(fields, 'doc_version', { max: 64 });
    if (!kind || !version) throw badRequest('Say which document and version you accept.');
    const doc = CURRENT_LEGAL_DOCUMENTS.find((d) => d.kind === kind);
    if (!doc) throw badRequest('There is no such document.');
    // Accepting an older text than the one in force would record consent to words nobody showed.
    if (doc.version !== version) {
      throw new ApiError(409, `The ${doc.title} has changed. Reload to read the current version.`, { code: 'STALE_VERSION' });
    }
    recordAcceptance(app.db, therapistId, doc);
    return { ok: true, needs: documentsNeeded(app.db, therapistId) };
  });
};
