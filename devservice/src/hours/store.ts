import type { Db } from '../db.js';
import { badRequest, type Fields, isCalendarDate, text } from '../http.js';
import { type Period, PERIODS, periodStarts, round2 } from './periods.js';
import { type Site, siteOf, type SiteTotal, siteTotals } from './sites.js';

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

export const ENTRY_COLUMNS =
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

/** Totals brought in from another tracker sit on one day without being that day's work. */
const SUMMARY_SOURCE = 'import_summary';

/**
 * Refuses an entry that would take its day past 24 hours of logged work, counting what is
 * already logged that day (but the entry being changed, and imported totals).
 */
export function checkDayTotal(db: Db, therapistId: number, entry: Omit<Entry, 'id'>, replacing?: number): void {
  if (entry.source === SUMMARY_SOURCE) return;
  const logged = db
    .prepare(
      `SELECT COALESCE(SUM(hours), 0) FROM hours_entries
       WHERE therapist_id = ? AND entry_date = ? AND COALESCE(source, '') <> ? AND id <> ?`,
    )
    .pluck()
    .get(therapistId, entry.entry_date, SUMMARY_SOURCE, replacing ?? -1) as number;
  if (round2(logged + entry.hours) > 24) {
    throw badRequest(
      `That would make ${entry.entry_date} more than 24 hours (${round2(logged)} already logged). Check the hours for that day.`,
    );
  }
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
  checkDayTotal(db, therapistId, entry);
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
