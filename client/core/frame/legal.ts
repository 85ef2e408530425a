import { apiFetch, errorMessage, readBody } from '../api';
import { translate } from '../i18n';

export interface LegalDocument {
  kind: string;
  version: string;
  title: string;
  url?: string | null;
}

/** The documents this clinician still has to accept; none when the answer says nothing is needed. */
export function documentsToAccept(body: unknown): LegalDocument[] {
  if (!body || typeof body !== 'object') return [];
  const { documents, needs } = body as { documents?: unknown; needs?: unknown };
  if (!Array.isArray(documents) || !Array.isArray(needs)) return [];
  const needed = new Set(needs.filter((kind): kind is string => typeof kind === 'string'));
  return documents.filter(
    (doc): doc is LegalDocument =>
      !!doc &&
      typeof doc === 'object' &&
      typeof (doc as LegalDocument).kind === 'string' &&
      typeof (doc as LegalDocument).version === 'string' &&
      needed.has((doc as LegalDocument).kind),
  );
}

export async function fetchDocumentsToAccept(): Promise<LegalDocument[]> {
  const response = await apiFetch('/legal/current');
  if (!response.ok) throw new Error(`legal documents: ${response.status}`);
  return documentsToAccept(await readBody(response));
}

/** Records each acceptance in order; the first refusal stops and names its document. */
export async function acceptDocuments(documents: LegalDocument[]): Promise<void> {
  for (const doc of documents) {
    const response = await apiFetch('/legal/accept', {
      method: 'POST',
      body: JSON.stringify({ doc_kind: doc.kind, doc_version: doc.version }),
    });
    if (!response.ok) {
      throw new Error(await errorMessage(response, translate('Could not record acceptance for {title}.', { title: doc.title })));
    }
  }
}

export function agreedCounter(agreed: number, total: number): string {
  if (total === 1) return translate('1 document to review');
  return translate('{agreed} of {total} agreed', { agreed, total });
}
