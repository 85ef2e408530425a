import { currentLocale } from '../i18n';

/**
 * Dates and numbers in the interface language's locale. Every page formats through here, so a
 * Chinese interface never shows US dates.
 */
export function formatNumber(value: number, options?: Intl.NumberFormatOptions): string {
  return Number.isFinite(value) ? new Intl.NumberFormat(currentLocale(), options).format(value) : '';
}

export function formatDate(date: Date, options: Intl.DateTimeFormatOptions = { dateStyle: 'medium' }): string {
  return Number.isNaN(date.getTime()) ? '' : new Intl.DateTimeFormat(currentLocale(), options).format(date);
}

export function formatDateTime(date: Date, options: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' }): string {
  return formatDate(date, options);
}
