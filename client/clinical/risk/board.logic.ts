import { translate } from '../../core/i18n';
import type { Board } from './types';

/** The three counts; the watchlist is every item that is not high. */
export function boardCounts(board: Pick<Board, 'total' | 'high'>): { total: number; high: number; watch: number } {
  const total = Number.isFinite(board.total) ? board.total : 0;
  const high = Number.isFinite(board.high) ? board.high : 0;
  return { total, high, watch: Math.max(0, total - high) };
}

/** "{n} signals | {date}", singular for one, the date only when there is one. */
export function signalLine(count: number, date: string | null): string {
  const signals = count === 1 ? translate('{n} signal', { n: count }) : translate('{n} signals', { n: count });
  return date ? `${signals} | ${date}` : signals;
}
