import { currentLocale } from '../i18n';

/**
 * Dates and numbers in the interface language's locale. Every page formats through here, so a
 * Chinese interface never shows US dates.
 */
export function formatNumber(value: number, options?: Intl.NumberFormatOptions): string {
  return Number.isFinite(value) ? new Intl.NumberFormat(currentLocale(), options).format(value) : '';
}

/**
 * Every hours figure, wherever it appears, so one total never reads two ways on one screen:
 * whole when whole, otherwise at most two decimals with trailing zeros dropped (1.5, 0.25).
 */
export function formatHours(value: number): string {
  if (!Number.isFinite(value)) return formatNumber(0);
  // Rounded first, as the figure is stored to the hundredth; "|| 0" keeps -0.001 from reading "-0".
  return formatNumber(Math.round(value * 100) / 100 || 0, { maximumFractionDigits: 2 });
}

export function formatDate(date: Date, options: Intl.DateTimeFormatOptions = { dateStyle: 'medium' }): string {
  return Number.isNaN(date.getTime()) ? '' : new Intl.DateTimeFormat(currentLocale(), options).format(date);
}

export function formatDateTime(date: Date, options: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' }): string {
  return formatDate(date, options);
}
