import { csvCell } from '../shared/csv.js';
import { round2 } from './periods.js';
import type { SiteBreakdown } from './sites.js';
import { type Category, type Entry, type ListedEntry, totalsOf } from './store.js';

/** The log as a spreadsheet (CSV) and as a printable HTML summary. */

export { csvCell };

export function entriesCsv(categories: Category[], entries: ListedEntry[]): string {
  const names = new Map(categories.map((category) => [category.id, category.name]));
  const lines = [
    ['date', 'category', 'site', 'hours', 'start', 'end', 'title', 'note', 'provider', 'source'].join(','),
  ];
  for (const entry of [...entries].reverse()) {
    lines.push(
      [
        entry.entry_date,
        names.get(entry.category_id) ?? '(deleted)',
        entry.site_name,
        entry.hours,
        entry.start_time,
        entry.end_time,
        entry.title,
        entry.note,
        entry.provider,
        entry.source,
      ]
        .map(csvCell)
        .join(','),
    );
  }
  return `${lines.join('\r\n')}\r\n`;
}

const escapeHtml = (value: unknown) =>
  String(value ?? '').replace(
    /[&<>"']/g,
    (char) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[char] ?? char,
  );

/**
 * The printable summary: month by month with each category's subtotal, then the all-time totals
 * against the goals. Self-contained HTML (no scripts) the browser prints or saves as PDF.
 */
export function summaryHtml(
  owner: string,
  categories: Category[],
  entries: Entry[],
  today: string,
  sites: SiteBreakdown[] = [],
): string {
  const months = new Map<string, Map<number, number>>();
  for (const entry of entries) {
    const month = entry.entry_date.slice(0, 7);
    const row = months.get(month) ?? new Map<number, number>();
    row.set(entry.category_id, (row.get(entry.category_id) ?? 0) + entry.hours);
    months.set(month, row);
  }
  const head = categories.map((category) => `<th>${escapeHtml(category.name)}</th>`).join('');
  const body = [...months.keys()]
    .sort()
    .map((month) => {
      const row = months.get(month) as Map<number, number>;
      const cells = categories.map((category) => `<td>${round2(row.get(category.id) ?? 0)}</td>`).join('');
      const total = round2([...row.values()].reduce((sum, value) => sum + value, 0));
      return `<tr><th>${escapeHtml(month)}</th>${cells}<td><b>${total}</b></td></tr>`;
    })
    .join('');
  const allTime = totalsOf(categories, entries, today).all_time.perCategory;
  const goals = allTime
    .map((category) => {
      const goal = category.goal_hours === null ? '' : `${category.goal_hours} (${category.goal_type ?? 'target'})`;
      return `<tr><th>${escapeHtml(category.name)}</th><td>${category.logged}</td><td>${escapeHtml(goal)}</td></tr>`;
    })
    .join('');
  const siteRows = sites
    .map((site) => {
      const name = site.archived ? `${escapeHtml(site.name)} (archived)` : escapeHtml(site.name);
      return `<tr><th>${name}</th><td>${escapeHtml(site.start_date ?? '')}</td><td>${site.all_time}</td><td>${site.this_month}</td><td>${site.before_start}</td></tr>`;
    })
    .join('');
  const siteTable =
    sites.length === 0
      ? ''
      : `<h2>By site</h2><table><tr><th>Site</th><th>Began</th><th>Hours</th><th>This month</th><th>Dated before the site began (not counted)</th></tr>${siteRows}</table>`;
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Hours summary</title>
<style>body{font:14px system-ui,sans-serif;margin:24px;color:#222}table{border-collapse:collapse;margin:12px 0}th,td{border:1px solid #ccc;padding:4px 8px;text-align:right}th{text-align:left;background:#f4f6f8}</style>
</head><body><h1>Hours summary: ${escapeHtml(owner)}</h1><p>As of ${escapeHtml(today)}. A personal copy; the program's tracker remains the official record.</p>
<h2>By month</h2><table><tr><th>Month</th>${head}<th>Total</th></tr>${body}</table>
<h2>Totals and goals</h2><table><tr><th>Category</th><th>Logged</th><th>Goal</th></tr>${goals}</table>${siteTable}</body></html>`;
}
