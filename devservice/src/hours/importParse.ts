import { DateTime } from 'luxon';
import type { Category } from './store.js';
import type { Site } from './sites.js';

export interface ParsedRow {
  entry_date: string;
  hours: number;
  title: string;
  note: string;
  suggested_category_id: number | null;
  suggested_category_name: string;
  suggested_site_id: number | null;
  suggested_site_name: string;
}

export interface SummaryRow {
  source_category: string;
  source_total: number;
  already_logged: number;
  suggested_category_id: number | null;
  delta: number;
}

export type ParseResult =
  | { mode: 'log'; delimiter: string; rows: ParsedRow[]; skipped: { line: number; text: string; reason: string }[] }
  | { mode: 'summary'; as_of_date: string; rows: SummaryRow[] };

const normal = (value: string) =>
  value
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();

/** The log category a tracker's category name stands for: same name, or one name inside the other. */
export function matchCategory(name: string, categories: Category[]): Category | null {
  const wanted = normal(name);
  if (wanted === '') return null;
  return (
    categories.find((category) => normal(category.name) === wanted) ??
    categories.find((category) => normal(category.name).includes(wanted) || wanted.includes(normal(category.name))) ??
    null
  );
}

/** US (M/D/YYYY) or ISO dates; anything else is not a day. */
export function readDay(value: string): string | null {
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(value.trim());
  const us = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec(value.trim());
  const [y, m, d] = iso ? [iso[1], iso[2], iso[3]] : us ? [us[3], us[1], us[2]] : [];
  if (!y || !m || !d) return null;
  const date = DateTime.fromObject({ year: Number(y), month: Number(m), day: Number(d) }, { zone: 'utc' });
  return date.isValid ? date.toISODate() : null;
}

function splitLine(line: string, delimiter: string): string[] {
  const cells: string[] = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < line.length; i += 1) {
    const char = line[i];
    if (quoted) {
      if (char === '"' && line[i + 1] === '"') {
        cell += '"';
        i += 1;
      } else if (char === '"') quoted = false;
      else cell += char;
    } else if (char === '"') quoted = true;
    else if (char === delimiter) {
      cells.push(cell.trim());
      cell = '';
    } else cell += char;
  }
  cells.push(cell.trim());
  return cells;
}

/**
 * A pasted or uploaded table from a program tracker. A header with a "total" column (and no date
 * column) is a totals summary: each row proposes only the hours not yet in the log. Otherwise it
 * is a dated log with date, category and hours columns; rows that cannot be read are listed as
 * skipped with the reason, never dropped unseen.
 */
export function parseImport(
  text: string,
  categories: Category[],
  logged: Map<number, number>,
  today: string,
  sites: Site[] = [],
): ParseResult {
  const lines = text.split(/\r?\n/).filter((line) => line.trim() !== '');
  if (lines.length === 0) return { mode: 'log', delimiter: ',', rows: [], skipped: [] };
  // Exports often open with a title or a name line: the header is the first line naming the
  // table's columns.
  const delimiterOf = (line: string) =>
    line.includes('\t') ? '\t' : line.includes(';') && !line.includes(',') ? ';' : ',';
  const looksLikeHeader = (line: string) => {
    const cells = splitLine(line, delimiterOf(line)).map(normal);
    const has = (...names: string[]) =>
      cells.some((cell) => names.some((name) => cell === name || cell.startsWith(`${name} `)));
    return has('hours', 'hrs', 'duration', 'total') && has('date', 'day', 'category', 'activity', 'type');
  };
  const headerIndex = Math.max(0, lines.slice(0, 20).findIndex(looksLikeHeader));
  const first = lines[headerIndex] ?? '';
  const delimiter = delimiterOf(first);
  const header = splitLine(first, delimiter).map(normal);
  const column = (...names: string[]) =>
    header.findIndex((cell) => names.some((name) => cell === name || cell.startsWith(`${name} `)));
  const dateAt = column('date', 'day');
  const categoryAt = column('category', 'activity', 'type');
  const hoursAt = column('hours', 'hrs', 'duration');
  const totalAt = column('total', 'total hours');
  const siteAt = column('site', 'location', 'placement', 'agency');
  const body = lines.slice(headerIndex + 1);

  if (dateAt < 0 && totalAt >= 0 && categoryAt >= 0) {
    const asOf = /as of\s+(\S+)/i.exec(text);
    const rows: SummaryRow[] = [];
    for (const line of body) {
      const cells = splitLine(line, delimiter);
      const name = cells[categoryAt] ?? '';
      const total = Number(cells[totalAt]);
      if (name === '' || !Number.isFinite(total)) continue;
      const match = matchCategory(name, categories);
      const already = match ? (logged.get(match.id) ?? 0) : 0;
      rows.push({
        source_category: name,
        source_total: total,
        already_logged: already,
        suggested_category_id: match?.id ?? null,
        delta: Math.max(0, Math.round((total - already) * 100) / 100),
      });
    }
    return { mode: 'summary', as_of_date: (asOf && readDay(asOf[1] ?? '')) || today, rows };
  }

  const rows: ParsedRow[] = [];
  const skipped: { line: number; text: string; reason: string }[] = [];
  body.forEach((line, index) => {
    const cells = splitLine(line, delimiter);
    const day = dateAt >= 0 ? readDay(cells[dateAt] ?? '') : null;
    const hours = hoursAt >= 0 ? Number(cells[hoursAt]) : NaN;
    if (!day)
      return skipped.push({ line: headerIndex + index + 2, text: line.slice(0, 200), reason: 'No readable date.' });
    if (!Number.isFinite(hours) || hours <= 0 || hours > 24) {
      return skipped.push({
        line: headerIndex + index + 2,
        text: line.slice(0, 200),
        reason: 'No hours between 0 and 24.',
      });
    }
    const name = categoryAt >= 0 ? (cells[categoryAt] ?? '') : '';
    const match = matchCategory(name, categories);
    const siteName = siteAt >= 0 ? (cells[siteAt] ?? '') : '';
    const site = siteName === '' ? undefined : sites.find((candidate) => normal(candidate.name) === normal(siteName));
    const rest = cells
      .filter((_, at) => at !== dateAt && at !== hoursAt && at !== categoryAt && at !== siteAt)
      .filter(Boolean);
    rows.push({
      entry_date: day,
      hours: Math.round(hours * 100) / 100,
      title: rest[0] ?? '',
      note: rest.slice(1).join(' · '),
      suggested_category_id: match?.id ?? null,
      suggested_category_name: name,
      suggested_site_id: site?.id ?? null,
      suggested_site_name: siteName,
    });
    return undefined;
  });
  return { mode: 'log', delimiter: delimiter === '\t' ? 'tab' : delimiter, rows, skipped };
}
