import { phrase } from '../../core/i18n';

export const EXPENSE_CATEGORIES: Record<string, string> = {
  rent: phrase('Rent / office'),
  software: phrase('Software'),
  supervision: phrase('Supervision'),
  licensing: phrase('Licensing'),
  insurance: phrase('Insurance'),
  marketing: phrase('Marketing'),
  education: phrase('Education / CE'),
  office: phrase('Office supplies'),
  travel: phrase('Travel'),
  taxes: phrase('Taxes'),
  other: phrase('Other'),
};

/** The goal bar: full at 100 % and beyond, the figure still read as it is (130 % reads 130 %). */
export function goalBar(progressPct: number | null, goalCents: number): { show: boolean; value: number; label: number } {
  if (!goalCents || progressPct === null) return { show: false, value: 0, label: 0 };
  return { show: true, value: Math.min(100, Math.max(0, progressPct)), label: progressPct };
}

/** Whole dollars for the tiles. */
export function wholeDollars(cents: number): number {
  return Math.round(cents / 100);
}
