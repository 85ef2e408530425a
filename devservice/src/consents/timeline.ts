import type { Db } from '../db.js';
import type { ChartEvent } from '../records/timeline.js';
import { listForms } from './forms.js';
import { listRequests } from './signatures.js';

/** Signature requests signed or declined and form signatures, for the chart timeline. */
export function events(db: Db, patientId: number): ChartEvent[] {
  const list: ChartEvent[] = [];
  for (const request of listRequests(db, patientId)) {
    if (request.status === 'signed' && typeof request.signed_at === 'string')
      list.push({
        id: `signature-${String(request.id)}`,
        source: 'signature',
        title: `Signed: ${String(request.title)}`,
        action: 'signature_signed',
        detail: request.signer_name ? `By ${String(request.signer_name)}` : '',
        severity: 'success',
        actor: 'client',
        createdAt: request.signed_at,
      });
    if (request.status === 'declined' && typeof request.declined_at === 'string')
      list.push({
        id: `signature-${String(request.id)}-declined`,
        source: 'signature',
        title: `Declined: ${String(request.title)}`,
        action: 'signature_declined',
        detail: '',
        severity: 'warn',
        actor: 'client',
        createdAt: request.declined_at,
      });
  }
  for (const form of listForms(db, patientId))
    for (const signature of form.signatures as { party: string; signer_name: string; signed_at: string }[])
      list.push({
        id: `form-${String(form.id)}-${signature.party}`,
        source: 'form',
        title: `Form signed: ${String(form.title)}`,
        action: 'form_signed',
        detail: `${signature.signer_name} (${signature.party})`,
        severity: 'success',
        actor: signature.party === 'client' || signature.party === 'guardian' ? 'client' : 'clinician',
        createdAt: signature.signed_at,
      });
  return list;
}
