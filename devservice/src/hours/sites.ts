import type { Db } from '../db.js';
import { badRequest, conflict, type Fields, isCalendarDate, notFound, text } from '../http.js';
import { periodStarts, round2 } from './periods.js';
import type { Entry } from './store.js';

/** Where hours were earned: placements, their colours and their share of the totals. */

export const SITE_COLORS = ['teal', 'indigo', 'rose', 'amber', 'violet', 'emerald', 'sky', 'orange'] as const;

export interface Site {
  id: number;
  name: string;
  color: (typeof SITE_COLORS)[number];
  start_date: string | null;
}

export interface SiteTotal {
  site_id: number;
  logged: number;
  /** Hours dated before the site began: kept in the log, left out of the site's total. */
  before_start: number;
}

/**
 * Hours per site. A site counts from its start date on, so a practicum's total is not padded by
 * entries that were filed under it by mistake before it began; those are reported beside it.
 */
export function siteTotals(
  sites: Site[],
  entries: (Pick<Entry, 'entry_date' | 'hours'> & { site_id?: number | null })[],
): SiteTotal[] {
  const totals = new Map(sites.map((site) => [site.id, { site_id: site.id, logged: 0, before_start: 0 }]));
  const startOf = new Map(sites.map((site) => [site.id, site.start_date]));
  for (const entry of entries) {
    if (entry.site_id === null || entry.site_id === undefined) continue;
    const total = totals.get(entry.site_id);
    if (!total) continue;
    const start = startOf.get(entry.site_id);
    if (start && entry.entry_date < start) total.before_start += entry.hours;
    else total.logged += entry.hours;
  }
  return [...totals.values()].map((total) => ({
    ...total,
    logged: round2(total.logged),
    before_start: round2(total.before_start),
  }));
}

export function listSites(db: Db, therapistId: number): Site[] {
  return db
    .prepare(
      'SELECT id, name, color, start_date FROM hours_sites WHERE therapist_id = ? AND archived_at IS NULL ORDER BY id',
    )
    .all(therapistId) as Site[];
}

export interface SiteBreakdown {
  name: string;
  color: Site['color'];
  start_date: string | null;
  archived: boolean;
  all_time: number;
  this_month: number;
  before_start: number;
}

/**
 * Hours per practicum site for a supervisor's eyes: every active site, and an archived one while
 * entries still count toward it, so a finished placement's hours do not vanish from the summary.
 */
export function siteBreakdown(
  db: Db,
  therapistId: number,
  entries: (Pick<Entry, 'entry_date' | 'hours'> & { site_id?: number | null })[],
  today: string,
): SiteBreakdown[] {
  const sites = db
    .prepare('SELECT id, name, color, start_date, archived_at FROM hours_sites WHERE therapist_id = ? ORDER BY id')
    .all(therapistId) as (Site & { archived_at: string | null })[];
  const monthStart = periodStarts(today).this_month;
  const allTime = new Map(siteTotals(sites, entries).map((row) => [row.site_id, row]));
  const month = new Map(
    siteTotals(
      sites,
      entries.filter((entry) => entry.entry_date >= monthStart && entry.entry_date <= today),
    ).map((row) => [row.site_id, row.logged]),
  );
  return sites
    .map((site) => {
      const total = allTime.get(site.id);
      return {
        name: site.name,
        color: site.color,
        start_date: site.start_date,
        archived: site.archived_at !== null,
        all_time: total?.logged ?? 0,
        this_month: month.get(site.id) ?? 0,
        before_start: total?.before_start ?? 0,
      };
    })
    .filter((site) => !site.archived || site.all_time > 0 || site.before_start > 0);
}

/** A site's fields as sent; a missing colour takes the next one in the rotation. */
export function readSite(db: Db, therapistId: number, fields: Fields, current?: Site): Omit<Site, 'id'> {
  const name = fields.name === undefined && current ? current.name : text(fields, 'name', { max: 120 });
  if (name === '') throw badRequest('A site needs a name.');
  let color: string;
  if (fields.color === undefined || fields.color === null || fields.color === '') {
    const { n } = db.prepare('SELECT COUNT(*) AS n FROM hours_sites WHERE therapist_id = ?').get(therapistId) as {
      n: number;
    };
    color = current?.color ?? (SITE_COLORS[n % SITE_COLORS.length] as string);
  } else color = text(fields, 'color', { max: 20 });
  if (!(SITE_COLORS as readonly string[]).includes(color)) throw badRequest('That site colour is not offered.');
  let start_date = current?.start_date ?? null;
  if (fields.start_date !== undefined) {
    const sent = fields.start_date === null ? '' : text(fields, 'start_date', { max: 10 });
    if (sent !== '' && !isCalendarDate(sent)) throw badRequest('The start date must be a day (YYYY-MM-DD).');
    start_date = sent || null;
  }
  return { name, color: color as Site['color'], start_date };
}

/** Two active sites with one name would split one placement's hours in two. */
function checkSiteName(db: Db, therapistId: number, name: string, except: number | null): void {
  const clash = db
    .prepare(
      'SELECT id FROM hours_sites WHERE therapist_id = ? AND archived_at IS NULL AND lower(trim(name)) = lower(trim(?)) AND id IS NOT ?',
    )
    .get(therapistId, name, except);
  if (clash) throw conflict('site_exists', 'A site with this name is already in your log.');
}

export function addSite(db: Db, therapistId: number, fields: Fields): Site {
  const site = readSite(db, therapistId, fields);
  checkSiteName(db, therapistId, site.name, null);
  const result = db
    .prepare('INSERT INTO hours_sites (therapist_id, name, color, start_date) VALUES (?, ?, ?, ?)')
    .run(therapistId, site.name, site.color, site.start_date);
  return { id: Number(result.lastInsertRowid), ...site };
}

function siteById(db: Db, therapistId: number, id: number): Site {
  const site = db
    .prepare(
      'SELECT id, name, color, start_date FROM hours_sites WHERE id = ? AND therapist_id = ? AND archived_at IS NULL',
    )
    .get(id, therapistId) as Site | undefined;
  if (!site) throw notFound('That site is not in your log.');
  return site;
}

export function updateSite(db: Db, therapistId: number, id: number, fields: Fields): Site {
  const current = siteById(db, therapistId, id);
  const site = readSite(db, therapistId, fields, current);
  checkSiteName(db, therapistId, site.name, id);
  db.prepare('UPDATE hours_sites SET name = ?, color = ?, start_date = ? WHERE id = ?').run(
    site.name,
    site.color,
    site.start_date,
    id,
  );
  return { id, ...site };
}

/** Archived, not deleted: the entries filed under it keep their site. */
export function archiveSite(db: Db, therapistId: number, id: number): void {
  siteById(db, therapistId, id);
  db.prepare('UPDATE hours_sites SET archived_at = ? WHERE id = ?').run(new Date().toISOString(), id);
}

export function siteOf(db: Db, therapistId: number, id: unknown): number | null {
  if (id === undefined || id === null || id === '') return null;
  const number = typeof id === 'string' && /^\d+$/.test(id) ? Number(id) : id;
  if (typeof number !== 'number' || !Number.isSafeInteger(number)) throw badRequest('Choose a site.');
  const row = db.prepare('SELECT id FROM hours_sites WHERE id = ? AND therapist_id = ?').get(number, therapistId);
  if (!row) throw badRequest('That site is not in your log.');
  return number;
}
