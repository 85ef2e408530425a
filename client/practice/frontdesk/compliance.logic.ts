import { phrase, translate } from '../../core/i18n';

export const CATEGORY_LABELS: Record<string, string> = {
  license_renewal: phrase('License renewal'),
  ce_hours: phrase('CE hours'),
  malpractice: phrase('Malpractice insurance'),
  caqh_attest: phrase('CAQH re-attestation'),
  sra_annual: phrase('Security Risk Assessment'),
  npp_review: phrase('NPP review'),
  records_retention: phrase('Records retention'),
  custom: phrase('Custom'),
};

export const GROUPS = [
  { key: 'overdue', label: phrase('Overdue'), color: 'red' },
  { key: 'due_soon', label: phrase('Due soon'), color: 'orange' },
  { key: 'needs_date', label: phrase('Needs a due date'), color: 'gray' },
  { key: 'upcoming', label: phrase('Upcoming'), color: 'teal' },
] as const;

/** The due line of an item from the service's days until due (counted on the clinician's own day). */
export function dueLine(days: number | null | undefined): string {
  if (typeof days !== 'number' || !Number.isFinite(days)) return translate('Needs a due date');
  if (days === 0) return translate('Due today');
  const n = Math.abs(days);
  const unit = translate(n === 1 ? 'day' : 'days');
  return days < 0 ? `${n} ${unit} ${translate('overdue')}` : `${translate('Due in')} ${n} ${unit}`;
}

/** The watchlist: what is overdue plus what is due soon. */
export const watchlist = (counts: Record<string, number | undefined> | null | undefined) =>
  (counts?.overdue ?? 0) + (counts?.due_soon ?? 0);
