import { formatNumber } from './format';

/**
 * Money in integer cents. Amounts arrive as dollar text ("19.99") or as numbers a form sent, and
 * are read digit by digit: a float never holds an amount, so 19.99 is 1999 cents and not 1998.
 * The service carries a twin of this module (devservice/src/shared/money.ts) with the same table
 * test: the service computes, the client previews and parses what is typed the same way.
 */

/** Ten million dollars: far above any invoice, far below the integers a double holds exactly. */
export const MAX_CENTS = 1_000_000_000;

const DOLLARS = /^\$?((?:\d{1,3}(?:,\d{3})+)|\d+)?(?:\.(\d{1,2}))?$/;

/**
 * Cents from a dollar amount, or null when it is not one: negative, more than two decimals,
 * exponent notation, empty, or above MAX_CENTS. A number is read through its shortest text, so
 * 19.99 reads as typed and 0.1 + 0.2 (0.30000000000000004) is refused rather than rounded.
 */
export function parseDollars(value: unknown): number | null {
  let text: string;
  if (typeof value === 'number') {
    if (!Number.isFinite(value) || value < 0) return null;
    text = String(value);
  } else if (typeof value === 'string') {
    text = value.trim();
  } else return null;
  const match = DOLLARS.exec(text);
  if (!match || (match[1] === undefined && match[2] === undefined)) return null;
  const whole = Number((match[1] ?? '0').replace(/,/g, ''));
  const fraction = Number((match[2] ?? '').padEnd(2, '0'));
  if (!Number.isSafeInteger(whole) || whole > MAX_CENTS / 100) return null;
  const cents = whole * 100 + fraction;
  return cents <= MAX_CENTS ? cents : null;
}

/** "1234.50" for 123450: the plain dollar text forms and files carry. */
export function centsToDollarText(cents: number): string {
  const sign = cents < 0 ? '-' : '';
  const abs = Math.abs(Math.trunc(cents));
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

/** "$1,234.50": an amount as the page shows it, in the interface language's number style. */
export function formatMoney(cents: unknown): string {
  if (typeof cents !== 'number' || !Number.isFinite(cents)) return '';
  return formatNumber(cents / 100, { style: 'currency', currency: 'USD' });
}

/** "$1,234.50" whatever the locale: the fixed form the claims views use. */
export function formatUsd(cents: number): string {
  const sign = cents < 0 ? '-' : '';
  const [whole, fraction] = centsToDollarText(Math.abs(cents)).split('.') as [string, string];
  return `${sign}$${whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',')}.${fraction}`;
}

/** Integer a / b rounded half up, for non-negative a and positive b. */
function divideRounded(a: number, b: number): number {
  return Math.floor((2 * a + b) / (2 * b));
}

/** The card processor's price: 2.9 % of the charge plus 30 cents. */
export const CARD_FEE_PERMILLE = 29;
export const CARD_FEE_FIXED_CENTS = 30;

/**
 * What the client pays so that the clinician keeps `amountCents` after the card fee:
 * gross = (a + 0.30) / (1 − 0.029), rounded once, to the cent. $100.00 → $103.30.
 */
export function cardFeeGrossUp(amountCents: number): { grossCents: number; surchargeCents: number } {
  if (amountCents <= 0) return { grossCents: Math.max(0, amountCents), surchargeCents: 0 };
  const gross = divideRounded((amountCents + CARD_FEE_FIXED_CENTS) * 1000, 1000 - CARD_FEE_PERMILLE);
  return { grossCents: gross, surchargeCents: gross - amountCents };
}

/** A sliding-scale discount never takes an amount below zero. */
export function applyDiscount(amountCents: number, discountCents: number): number {
  return Math.max(0, amountCents - Math.max(0, discountCents));
}

export interface MoneyLine {
  units: number;
  unitCents: number;
}

/** The total of a request's lines: units (1 when not given) times each unit amount. */
export function sumLines(lines: readonly MoneyLine[]): number {
  return lines.reduce((total, line) => total + (line.units > 0 ? line.units : 1) * line.unitCents, 0);
}

/**
 * A total cut into `count` installments that add up to it exactly: equal shares, with the cents
 * left over going one each to the first installments (1000 in 3 → 334, 333, 333).
 */
export function splitInstallments(totalCents: number, count: number): number[] {
  if (!Number.isInteger(count) || count < 1) return [];
  const base = Math.floor(totalCents / count);
  const left = totalCents - base * count;
  return Array.from({ length: count }, (_, i) => base + (i < left ? 1 : 0));
}
