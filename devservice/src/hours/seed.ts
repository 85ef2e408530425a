import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { addCall, addSubmission } from './calls.js';
import { addEntry, listCategories, type Bucket } from './store.js';
import { addSite } from './sites.js';
import { DEFAULT_ZONE, dayOf } from '../shared/clinicianDay.js';

/** What a week of fieldwork holds, by bucket: typical titles and hour amounts. */
const ACTIVITIES: { bucket: Bucket; titles: string[]; hours: number[]; weight: number; provider?: string[] }[] = [
  {
    bucket: 'direct',
    titles: ['Individual session', 'Intake assessment', 'Telehealth session', 'Crisis follow-up', 'Adolescent session'],
    hours: [1, 1, 0.75, 1.5, 1],
    weight: 10,
  },
  {
    bucket: 'relational',
    titles: ['Couples session', 'Family session', 'DBT skills group', 'Parent-child session'],
    hours: [1, 1.5, 1.5, 1],
    weight: 4,
  },
  {
    bucket: 'advocacy',
    titles: ['School IEP meeting', 'Care coordination call', 'Housing referral'],
    hours: [0.5, 1, 0.75],
    weight: 1,
  },
  { bucket: 'live_supervision', titles: ['Weekly individual supervision'], hours: [1], weight: 1 },
  { bucket: 'case_supervision', titles: ['Group case consultation'], hours: [2], weight: 1 },
  {
    bucket: 'training',
    titles: ['Trauma-informed care workshop', 'Law and ethics CE', 'Suicide risk assessment training'],
    hours: [3, 6, 2],
    weight: 1,
    provider: ['County behavioral health', 'State association', 'PESI'],
  },
  {
    bucket: 'other',
    titles: ['Progress notes', 'Treatment plan updates', 'Case file review'],
    hours: [1, 0.5, 1.25],
    weight: 3,
  },
];

/** A small repeatable generator, so every demo database holds the same log. */
function generator(seed: number) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

// The demo clinicians keep the demo practice's calendar.
const localDay = (date: Date) => dayOf(date, DEFAULT_ZONE);

/** Where the hours were earned: a placement, with how many days ago it began. */
interface SeedSite {
  name: string;
  color: string;
  startedDaysAgo: number;
}

/** Client-facing work happens at a placement; supervision, trainings and paperwork mostly do not. */
const AT_SITE: Bucket[] = ['direct', 'relational', 'advocacy', 'other'];

function seedLog(
  db: Db,
  email: string,
  days: number,
  perDay: number,
  seed: number,
  gaps: number[],
  placements: SeedSite[],
): void {
  const row = db.prepare('SELECT id FROM therapists WHERE email = ?').get(email) as { id: number } | undefined;
  if (!row) return;
  const categories = listCategories(db, row.id);
  const sites = placements.map((placement) => {
    const start = new Date();
    start.setDate(start.getDate() - placement.startedDaysAgo);
    return {
      ...placement,
      id: addSite(db, row.id, { name: placement.name, color: placement.color, start_date: localDay(start) }).id,
    };
  });
  const random = generator(seed);
  const pick = <T>(list: T[]): T => list[Math.floor(random() * list.length)] as T;
  const weighted = ACTIVITIES.flatMap((activity) => Array.from({ length: activity.weight }, () => activity));
  for (let back = days; back >= 1; back -= 1) {
    const date = new Date();
    date.setDate(date.getDate() - back);
    const weekday = date.getDay();
    // Weekends off, and a few forgotten days for the catch-up list.
    if (weekday === 0 || weekday === 6 || gaps.includes(back)) continue;
    const count = 1 + Math.floor(random() * perDay);
    for (let i = 0; i < count; i += 1) {
      const activity = weekday === 3 && i === 0 ? ACTIVITIES[3]! : pick(weighted);
      const category = categories.find((entry) => entry.bucket === activity.bucket);
      if (!category) continue;
      const at = Math.floor(random() * activity.titles.length);
      const open = sites.filter((site) => site.startedDaysAgo >= back);
      const site = AT_SITE.includes(activity.bucket) && open.length > 0 ? pick(open) : null;
      addEntry(db, row.id, {
        entry_date: localDay(date),
        category_id: category.id,
        hours: activity.hours[at] ?? 1,
        title: activity.titles[at] ?? '',
        note: '',
        provider: activity.provider?.[at] ?? '',
        start_time: null,
        end_time: null,
        source: null,
        source_ref: null,
        site_id: site?.id ?? null,
      });
    }
  }
}

/** The trainee's practicum so far, and the associate's longer ledger toward licensure. */
export const hoursSeeder: Seeder = {
  name: 'hours demo logs',
  run(db) {
    seedLog(
      db,
      `trainee@${DEMO_DOMAIN}`,
      120,
      3,
      7,
      [2, 3, 9, 16],
      [
        { name: 'Riverside Community Clinic', color: 'teal', startedDaysAgo: 120 },
        { name: 'Lincoln High counseling office', color: 'indigo', startedDaysAgo: 45 },
      ],
    );
    seedLog(
      db,
      `associate@${DEMO_DOMAIN}`,
      200,
      5,
      11,
      [4, 11],
      [
        { name: 'Harbor Family Services', color: 'rose', startedDaysAgo: 200 },
        { name: 'Sunrise Recovery Center', color: 'amber', startedDaysAgo: 90 },
        { name: 'Telehealth private practice', color: 'violet', startedDaysAgo: 30 },
      ],
    );
    const trainee = db.prepare('SELECT id FROM therapists WHERE email = ?').get(`trainee@${DEMO_DOMAIN}`) as
      { id: number } | undefined;
    if (!trainee) return;
    const today = localDay(new Date());
    // A target some goals reach at the current pace and others do not.
    const target = new Date();
    target.setDate(target.getDate() + 540);
    db.prepare('INSERT OR REPLACE INTO hours_preferences (therapist_id, target_completion_date) VALUES (?, ?)').run(
      trainee.id,
      localDay(target),
    );
    const daysAgo = (n: number) => {
      const date = new Date();
      date.setDate(date.getDate() - n);
      return localDay(date);
    };
    for (const [back, minutes, label, direction] of [
      [1, 25, 'M.K.', 'outbound'],
      [4, 10, 'D.L.', 'inbound'],
      [8, 40, 'Garcia family', 'outbound'],
    ] as const) {
      addCall(db, trainee.id, { call_date: daysAgo(back), minutes, client_label: label, direction, note: '' });
    }
    // Due in two days, so the reminder shows on the page.
    addSubmission(
      db,
      trainee.id,
      { label: 'Practicum site supervisor', cadence_type: 'interval', interval_days: 2 },
      today,
    );
    addSubmission(db, trainee.id, { label: 'University field office', cadence_type: 'monthly_end' }, today);
  },
};
