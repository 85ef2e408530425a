import { translate } from '../../core/i18n';
import type { BulkSignResult, UnsignedRow } from './types';

export interface BulkOutcome {
  signed: number;
  remaining: UnsignedRow[];
  failed: { id: number; name: string; date: string; error: string }[];
}

/**
 * What a bulk signature did: the rows the service signed leave the list; every other selected
 * row stays, named with the service's reason (or a plain one when it gave none).
 */
export function bulkOutcome(rows: readonly UnsignedRow[], requested: readonly number[], result: BulkSignResult): BulkOutcome {
  const signed = new Set(result.session_ids ?? []);
  const reasons = new Map((result.failed ?? []).map((f) => [f.id, f.error]));
  const byId = new Map(rows.map((row) => [row.id, row]));
  return {
    signed: signed.size,
    remaining: rows.filter((row) => !signed.has(row.id)),
    failed: requested
      .filter((id) => !signed.has(id))
      .map((id) => ({
        id,
        name: byId.get(id)?.display_name ?? '',
        date: byId.get(id)?.session_date ?? '',
        error: reasons.get(id) ?? translate('Only notes with content can be signed here.'),
      })),
  };
}
