import { createHash, randomBytes } from 'node:crypto';
import type { Db } from '../db.js';
import { monthStart, weekStart as clinicianWeekStart } from '../shared/clinicianDay.js';
import { ApiError, badRequest, conflict, type Fields, isCalendarDate, notFound, text } from '../http.js';

export const BUCKETS = [
  'direct',
  'relational',
  'advocacy',
  'live_supervision',
  'case_supervision',
  'training',
  'other',
] as const;
export type Bucket = (typeof BUCKETS)[number];
export const PERIODS = ['this_day', 'this_week', 'this_month', 'this_year', 'all_time'] as const;
export type Period = (typeof PERIODS)[number];
export const SHARE_DAYS = 30;
export const SOURCES = ['voice', 'session_auto', 'offline_queue', 'import_summary'] as const;

export interface Category {
  id: number;
  name: string;
  bucket: Bucket;
  goal_hours: number | null;
  goal_type: 'min' | 'max' | null;
  rollup: boolean;
  sort_order: number;
}

export interface Entry {
  id: number;
  entry_date: string;
  category_id: number;
  hours: number;
  title: string;
  note: string;
  provider: string;
  start_time: string | null;
  end_time: string | null;
  source: string | null;
  source_ref: string | null;
  site_id: number | null;
}

/** A stored entry as listed: the site's name travels with it, so an archived site still reads. */
export type ListedEntry = Entry & { site_name: string | null };

type Seed = Omit<Category, 'id' | 'sort_order'>;
const seed = (
  name: string,
  bucket: Bucket,
  goal_hours: number | null = null,
  goal_type: 'min' | 'max' | null = null,
  rollup = false,
): Seed => ({
  name,
  bucket,
  goal_hours,
  goal_type,
  rollup,
});

/**
 * Each program's categories and goals, by credential. Associates count toward the board's 3000
 * hours; trainees toward their degree program's practicum.
 */
export const BOARD_CATEGORIES: Record<'associate' | 'trainee', Seed[]> = {
  associate: [
    seed('Direct clinical counseling', 'direct', 1750, 'min', true),
    seed('Couples, families and children', 'relational', 500, 'min', true),
    seed('Client-centered advocacy', 'advocacy'),
    seed('Individual or triadic supervision', 'live_supervision', 104, 'min'),
    seed('Group supervision', 'case_supervision'),
    seed('Workshops, seminars and trainings', 'training'),
    seed('Non-clinical experience', 'other', 1250, 'max'),
  ],
  trainee: [
    seed('Direct client contact', 'direct', 300, 'min', true),
    seed('Relational (couples / families / groups)', 'relational', 150, 'min', true),
    seed('Client-centered advocacy', 'advocacy', 75, 'max'),
    seed('Live or video supervision', 'live_supervision', 50, 'min'),
    seed('Case-report supervision', 'case_supervision', 50, 'min'),
    seed('Trainings & CEs', 'training'),
    seed('Paperwork and indirect', 'other', 100, 'max'),
  ],
};

function credentialOf(db: Db, therapistId: number): string {
  const row = db.prepare('SELECT credential_type FROM therapists WHERE id = ?').get(therapistId) as
    { credential_type: string } | undefined;
  return row?.credential_type ?? 'trainee';
}

/** The program's categories are made the first time the log is opened. */
export function ensureCategories(db: Db, therapistId: number): void {
  const count = db.prepare('SELECT COUNT(*) AS n FROM hours_categories WHERE therapist_id = ?').get(therapistId) as {
    n: number;
  };
  if (count.n > 0) return;
  const list = credentialOf(db, therapistId) === 'trainee' ? BOARD_CATEGORIES.trainee : BOARD_CATEGORIES.associate;
  const insert = db.prepare(
    'INSERT INTO hours_categories (therapist_id, name, bucket, goal_hours, goal_type, rollup, sort_order) VALUES (?, ?, ?, ?, ?, ?, ?)',
  );
  list.forEach((category, index) =>
    insert.run(
      therapistId,
      category.name,
      category.bucket,
      category.goal_hours,
      category.goal_type,
      category.rollup ? 1 : 0,
      index + 1,
    ),
  );
}

interface CategoryRow extends Omit<Category, 'rollup'> {
  rollup: number;
}

export function listCategories(db: Db, therapistId: number): Category[] {
  ensureCategories(db, therapistId);
  const rows = db
    .prepare(
      'SELECT id, name, bucket, goal_hours, goal_type, rollup, sort_order FROM hours_categories WHERE therapist_id = ? AND archived_at IS NULL ORDER BY sort_order, id',
    )
    .all(therapistId) as CategoryRow[];
  return rows.map((row) => ({ ...row, rollup: row.rollup === 1 }));
}

const ENTRY_COLUMNS =
  'id, entry_date, category_id, hours, title, note, provider, start_time, end_time, source, source_ref, site_id';

export function listEntries(db: Db, therapistId: number, limit = 2000): ListedEntry[] {
  return db
    .prepare(
      `SELECT e.id, e.entry_date, e.category_id, e.hours, e.title, e.note, e.provider, e.start_time, e.end_time,
              e.source, e.source_ref, e.site_id, s.name AS site_name
       FROM hours_entries e LEFT JOIN hours_sites s ON s.id = e.site_id
       WHERE e.therapist_id = ? ORDER BY e.entry_date DESC, e.id DESC LIMIT ?`,
    )
    .all(therapistId, limit) as ListedEntry[];
}

/** Monday of the week holding a calendar date, as a calendar date. */
export function weekStart(day: string): string {
  return clinicianWeekStart(day);
}

/** The first day each period covers, up to and including today. */
export function periodStarts(today: string): Record<Period, string> {
  return {
    this_day: today,
    this_week: weekStart(today),
    this_month: monthStart(today),
    this_year: `${today.slice(0, 4)}-01-01`,
    all_time: '0000-01-01',
  };
}

const round2 = (value: number) => Math.round(value * 100) / 100;

/**
 * Totals per period: per bucket, and per category (a roll-up category counts every hour of its
 * bucket). Entries after today count toward all time only.
 */
export function totalsOf(
  categories: Category[],
  entries: (Pick<Entry, 'entry_date' | 'category_id' | 'hours'> & { site_id?: number | null })[],
  today: string,
  sites: Site[] = [],
) {
  const starts = periodStarts(today);
  const bucketOf = new Map(categories.map((category) => [category.id, category.bucket]));
  const result = {} as Record<
    Period,
    {
      perBucket: { bucket: Bucket; logged: number }[];
      perCategory: (Category & { logged: number })[];
      perSite: SiteTotal[];
    }
  >;
  for (const period of PERIODS) {
    const inPeriod = entries.filter(
      (entry) => period === 'all_time' || (entry.entry_date >= starts[period] && entry.entry_date <= today),
    );
    const byCategory = new Map<number, number>();
    const byBucket = new Map<Bucket, number>();
    for (const entry of inPeriod) {
      byCategory.set(entry.category_id, (byCategory.get(entry.category_id) ?? 0) + entry.hours);
      const bucket = bucketOf.get(entry.category_id);
      if (bucket) byBucket.set(bucket, (byBucket.get(bucket) ?? 0) + entry.hours);
    }
    result[period] = {
      perBucket: BUCKETS.map((bucket) => ({ bucket, logged: round2(byBucket.get(bucket) ?? 0) })),
      perCategory: categories.map((category) => ({
        ...category,
        logged: round2(category.rollup ? (byBucket.get(category.bucket) ?? 0) : (byCategory.get(category.id) ?? 0)),
      })),
      perSite: siteTotals(sites, inPeriod),
    };
  }
  return result;
}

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

function siteOf(db: Db, therapistId: number, id: unknown): number | null {
  if (id === undefined || id === null || id === '') return null;
  const number = typeof id === 'string' && /^\d+$/.test(id) ? Number(id) : id;
  if (typeof number !== 'number' || !Number.isSafeInteger(number)) throw badRequest('Choose a site.');
  const row = db.prepare('SELECT id FROM hours_sites WHERE id = ? AND therapist_id = ?').get(number, therapistId);
  if (!row) throw badRequest('That site is not in your log.');
  return number;
}

function categoryOf(db: Db, therapistId: number, id: unknown): number {
  const number = typeof id === 'string' && /^\d+$/.test(id) ? Number(id) : id;
  if (typeof number !== 'number' || !Number.isSafeInteger(number)) throw badRequest('Choose a category.');
  const row = db
    .prepare('SELECT id FROM hours_categories WHERE id = ? AND therapist_id = ? AND archived_at IS NULL')
    .get(number, therapistId);
  if (!row) throw badRequest('That category is not in your log.');
  return number;
}

const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;

/** An entry as the client sends it, checked; every refusal names what to fix. */
export function readEntry(db: Db, therapistId: number, fields: Fields): Omit<Entry, 'id'> {
  const entry_date = text(fields, 'entry_date', { max: 10 });
  if (!isCalendarDate(entry_date)) throw badRequest('The date must be a day (YYYY-MM-DD).');
  const hours = typeof fields.hours === 'string' ? Number(fields.hours) : fields.hours;
  if (typeof hours !== 'number' || !Number.isFinite(hours) || hours <= 0 || hours > 24) {
    throw badRequest('Hours must be more than 0 and at most 24.');
  }
  const time = (key: string) => {
    const value = text(fields, key, { max: 5 });
    if (value === '') return null;
    if (!TIME.test(value)) throw badRequest(`"${key}" must be a time (HH:MM).`);
    return value;
  };
  const source = text(fields, 'source', { max: 40 }) || null;
  if (source !== null && !(SOURCES as readonly string[]).includes(source))
    throw badRequest('That entry source is not known.');
  return {
    entry_date,
    category_id: categoryOf(db, therapistId, fields.category_id),
    hours: round2(hours),
    title: text(fields, 'title', { max: 200 }),
    note: text(fields, 'note', { max: 4000 }),
    provider: text(fields, 'provider', { max: 200 }),
    start_time: time('start_time'),
    end_time: time('end_time'),
    source,
    source_ref: text(fields, 'source_ref', { max: 200 }) || null,
    site_id: siteOf(db, therapistId, fields.site_id),
  };
}

/**
 * Stores an entry. An entry whose source reference is already in the log (a signed session
 * logged twice, a queued entry sent again) is answered with the one stored, not added again.
 */
export function addEntry(db: Db, therapistId: number, entry: Omit<Entry, 'id'>): { entry: Entry; created: boolean } {
  if (entry.source_ref) {
    const existing = db
      .prepare(`SELECT ${ENTRY_COLUMNS} FROM hours_entries WHERE therapist_id = ? AND source_ref = ?`)
      .get(therapistId, entry.source_ref) as Entry | undefined;
    if (existing) return { entry: existing, created: false };
  }
  // A deleted entry's id stays with its kept history, so it is never handed to a new entry
  // (SQLite would otherwise reuse the highest id once that row is gone).
  const { next } = db
    .prepare(
      `SELECT MAX(COALESCE((SELECT MAX(id) FROM hours_entries), 0), COALESCE((SELECT MAX(entry_id) FROM hours_entry_history), 0)) + 1 AS next`,
    )
    .get() as { next: number };
  db.prepare(
    `INSERT INTO hours_entries (id, therapist_id, entry_date, category_id, hours, title, note, provider, start_time, end_time, source, source_ref, site_id, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    next,
    therapistId,
    entry.entry_date,
    entry.category_id,
    entry.hours,
    entry.title,
    entry.note,
    entry.provider,
    entry.start_time,
    entry.end_time,
    entry.source,
    entry.source_ref,
    entry.site_id,
    new Date().toISOString(),
  );
  return { entry: { id: next, ...entry }, created: true };
}

/** The fields a clinician edits, as the history keeps them before and after a change. */
export const TRACKED_FIELDS = [
  'entry_date',
  'category_id',
  'site_id',
  'hours',
  'title',
  'note',
  'provider',
  'start_time',
  'end_time',
] as const;
type Tracked = Pick<Entry, (typeof TRACKED_FIELDS)[number]>;
const trackedOf = (entry: Entry): Tracked =>
  Object.fromEntries(TRACKED_FIELDS.map((field) => [field, entry[field]])) as Tracked;

function storedEntry(db: Db, therapistId: number, id: number): Entry {
  const entry = db
    .prepare(`SELECT ${ENTRY_COLUMNS} FROM hours_entries WHERE id = ? AND therapist_id = ?`)
    .get(id, therapistId) as Entry | undefined;
  if (!entry) throw notFound('That entry is not in your log.');
  return entry;
}

function recordChange(
  db: Db,
  therapistId: number,
  entryId: number,
  change: 'update' | 'delete',
  before: Tracked,
  after: Tracked | null,
  by: number,
): void {
  db.prepare(
    `INSERT INTO hours_entry_history (therapist_id, entry_id, change_type, before, after, changed_by, changed_at)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    therapistId,
    entryId,
    change,
    JSON.stringify(before),
    after === null ? null : JSON.stringify(after),
    by,
    new Date().toISOString(),
  );
}

/**
 * Saves an edit and keeps what the entry held before, so a supervisor or board audit can see
 * how logged hours changed. An edit that changes nothing leaves no trace.
 */
export function updateEntry(
  db: Db,
  therapistId: number,
  id: number,
  entry: Omit<Entry, 'id'>,
  by = therapistId,
): Entry {
  return db.transaction(() => {
    const before = storedEntry(db, therapistId, id);
    db.prepare(
      `UPDATE hours_entries SET entry_date = ?, category_id = ?, hours = ?, title = ?, note = ?, provider = ?, start_time = ?, end_time = ?, site_id = ?
       WHERE id = ? AND therapist_id = ?`,
    ).run(
      entry.entry_date,
      entry.category_id,
      entry.hours,
      entry.title,
      entry.note,
      entry.provider,
      entry.start_time,
      entry.end_time,
      entry.site_id,
      id,
      therapistId,
    );
    const after = storedEntry(db, therapistId, id);
    const was = trackedOf(before);
    const now = trackedOf(after);
    if (TRACKED_FIELDS.some((field) => was[field] !== now[field]))
      recordChange(db, therapistId, id, 'update', was, now, by);
    return after;
  })();
}

export function deleteEntry(db: Db, therapistId: number, id: number, by = therapistId): void {
  db.transaction(() => {
    const before = storedEntry(db, therapistId, id);
    db.prepare('DELETE FROM hours_entries WHERE id = ? AND therapist_id = ?').run(id, therapistId);
    recordChange(db, therapistId, id, 'delete', trackedOf(before), null, by);
  })();
}

/**
 * Removes every entry a totals-summary import added. Each leaves a deletion in its history, as a
 * hand delete does, so the deleted-entries view and the audit trail still show those hours.
 */
export function clearSummaryImports(db: Db, therapistId: number, by = therapistId): { deleted: number; hours: number } {
  return db.transaction(() => {
    const entries = db
      .prepare(`SELECT ${ENTRY_COLUMNS} FROM hours_entries WHERE therapist_id = ? AND source = 'import_summary'`)
      .all(therapistId) as Entry[];
    const remove = db.prepare('DELETE FROM hours_entries WHERE id = ? AND therapist_id = ?');
    let hours = 0;
    for (const entry of entries) {
      remove.run(entry.id, therapistId);
      recordChange(db, therapistId, entry.id, 'delete', trackedOf(entry), null, by);
      hours += entry.hours;
    }
    return { deleted: entries.length, hours: Math.round(hours * 100) / 100 };
  })();
}

export interface HistoryItem {
  change_type: 'update' | 'delete';
  before: Tracked;
  after: Tracked | null;
  changed_at: string;
  changed_by_name: string | null;
}

/** An entry's changes, newest first; also after the entry itself was deleted. */
export function entryHistory(db: Db, therapistId: number, entryId: number): HistoryItem[] {
  const rows = db
    .prepare(
      `SELECT h.change_type, h.before, h.after, h.changed_at, t.first_name, t.last_name
       FROM hours_entry_history h LEFT JOIN therapists t ON t.id = h.changed_by
       WHERE h.therapist_id = ? AND h.entry_id = ? ORDER BY h.id DESC`,
    )
    .all(therapistId, entryId) as {
    change_type: 'update' | 'delete';
    before: string;
    after: string | null;
    changed_at: string;
    first_name: string | null;
    last_name: string | null;
  }[];
  if (rows.length === 0) storedEntry(db, therapistId, entryId);
  return rows.map((row) => ({
    change_type: row.change_type,
    before: JSON.parse(row.before) as Tracked,
    after: row.after === null ? null : (JSON.parse(row.after) as Tracked),
    changed_at: row.changed_at,
    changed_by_name: row.first_name === null ? null : `${row.first_name} ${row.last_name ?? ''}`.trim(),
  }));
}

export interface DeletedEntry {
  entry_id: number;
  deleted_at: string;
  deleted_by_name: string | null;
  /** The entry as it stood when it was deleted. */
  entry: Tracked;
}

/** Entries deleted from the log, newest deletion first, each with what it held; their history stays readable. */
export function deletedEntries(db: Db, therapistId: number, limit = 500): DeletedEntry[] {
  const rows = db
    .prepare(
      `SELECT h.entry_id, h.before, h.changed_at, t.first_name, t.last_name
       FROM hours_entry_history h LEFT JOIN therapists t ON t.id = h.changed_by
       WHERE h.therapist_id = ? AND h.change_type = 'delete' ORDER BY h.id DESC LIMIT ?`,
    )
    .all(therapistId, limit) as {
    entry_id: number;
    before: string;
    changed_at: string;
    first_name: string | null;
    last_name: string | null;
  }[];
  return rows.map((row) => ({
    entry_id: row.entry_id,
    deleted_at: row.changed_at,
    deleted_by_name: row.first_name === null ? null : `${row.first_name} ${row.last_name ?? ''}`.trim(),
    entry: JSON.parse(row.before) as Tracked,
  }));
}

/** Hours per day of one month ("YYYY-MM"). */
export function monthDays(db: Db, therapistId: number, month: string): { date: string; hours: number }[] {
  const rows = db
    .prepare(
      `SELECT entry_date AS date, SUM(hours) AS hours FROM hours_entries
       WHERE therapist_id = ? AND entry_date >= ? AND entry_date <= ? GROUP BY entry_date ORDER BY entry_date`,
    )
    .all(therapistId, `${month}-01`, `${month}-31`) as { date: string; hours: number }[];
  return rows.map((row) => ({ date: row.date, hours: round2(row.hours) }));
}

/** Totals-summary rows applied: each adds only what is missing, as one dated entry. */
export function applySummary(
  db: Db,
  therapistId: number,
  asOf: string,
  rows: { category_id: unknown; hours: unknown }[],
): number {
  let added = 0;
  for (const row of rows) {
    const hours = Number(row.hours);
    if (!Number.isFinite(hours) || hours <= 0) continue;
    const category_id = categoryOf(db, therapistId, row.category_id);
    addEntry(db, therapistId, {
      entry_date: asOf,
      category_id,
      hours: round2(hours),
      title: 'Imported totals',
      note: '',
      provider: '',
      start_time: null,
      end_time: null,
      source: 'import_summary',
      source_ref: null,
      site_id: null,
    });
    added += 1;
  }
  return added;
}

const digest = (token: string) => createHash('sha256').update(token).digest('hex');

export interface ShareLink {
  id: number;
  label: string;
  token: string;
  expires_at: string;
}

export function createShareLink(db: Db, therapistId: number, label: string, days: number, now = new Date()): ShareLink {
  const token = randomBytes(24).toString('base64url');
  const expires_at = new Date(now.getTime() + days * 86_400_000).toISOString();
  const result = db
    .prepare(
      'INSERT INTO hours_share_links (therapist_id, label, token_hash, token, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?)',
    )
    .run(therapistId, label, digest(token), token, now.toISOString(), expires_at);
  return { id: Number(result.lastInsertRowid), label, token, expires_at };
}

export function activeShareLinks(db: Db, therapistId: number, now = new Date()): ShareLink[] {
  return db
    .prepare(
      'SELECT id, label, token, expires_at FROM hours_share_links WHERE therapist_id = ? AND revoked_at IS NULL AND expires_at > ? ORDER BY id DESC',
    )
    .all(therapistId, now.toISOString()) as ShareLink[];
}

export function revokeShareLink(db: Db, therapistId: number, id: number, now = new Date()): void {
  const result = db
    .prepare('UPDATE hours_share_links SET revoked_at = ? WHERE id = ? AND therapist_id = ? AND revoked_at IS NULL')
    .run(now.toISOString(), id, therapistId);
  if (result.changes === 0) throw notFound('That share link is not active.');
}

export const SHARE_EXPIRED = 'This share link has expired.';

/** The owner and link behind a token; 404 when unknown, 410 when expired or revoked. */
export function shareOwner(db: Db, token: string, now = new Date()) {
  const row = db
    .prepare(
      `SELECT l.therapist_id, l.label, l.expires_at, l.revoked_at, t.first_name, t.last_name
       FROM hours_share_links l JOIN therapists t ON t.id = l.therapist_id WHERE l.token_hash = ?`,
    )
    .get(digest(token)) as
    | {
        therapist_id: number;
        label: string;
        expires_at: string;
        revoked_at: string | null;
        first_name: string;
        last_name: string;
      }
    | undefined;
  if (!row) throw notFound('This share link is no longer available.');
  if (row.revoked_at !== null || row.expires_at <= now.toISOString()) throw new ApiError(410, SHARE_EXPIRED);
  return row;
}

/** Quoted when a cell could be read as a formula by a spreadsheet, or holds a separator. */
export function csvCell(value: unknown): string {
  let cell = value === null || value === undefined ? '' : String(value);
  if (/^[=+\-@\t\r]/.test(cell)) cell = `'${cell}`;
  return /[",\n\r]/.test(cell) || cell !== cell.trim() ? `"${cell.replace(/"/g, '""')}"` : cell;
}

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
