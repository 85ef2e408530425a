import { DateTime } from 'luxon';
import { isCalendarDate } from '../http.js';
import type { Bucket, Category } from './store.js';
import type { Site } from './sites.js';

const NUMBER_WORDS: Record<string, number> = {
  a: 1,
  an: 1,
  one: 1,
  two: 2,
  three: 3,
  four: 4,
  five: 5,
  six: 6,
  seven: 7,
  eight: 8,
  nine: 9,
  ten: 10,
};
const WEEKDAYS = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];
// The first that fits wins, so the narrower phrases come first: "group supervision" is
// supervision, not a group session with clients.
const BUCKET_WORDS: [Bucket, RegExp][] = [
  ['case_supervision', /\b(case[- ]report|case consultation|group supervision)\b/],
  ['live_supervision', /\b(live|individual|triadic) supervision\b|\bsupervision\b/],
  ['relational', /\b(couples?|famil(y|ies)|group therapy|groups?|parent)\b/],
  ['training', /\b(training|workshop|ce|ceu|seminar|conference|webinar)\b/],
  ['advocacy', /\b(advocacy|iep|referral|coordination)\b/],
  ['other', /\b(paperwork|notes|documentation|admin|indirect)\b/],
  ['direct', /\b(session|client|therapy|intake|counseling|assessment)\b/],
];

/** What one spoken sentence proposes; whatever could not be heard stays null for the clinician to fill in. */
export interface VoiceEntry {
  entry_date: string;
  hours: number | null;
  suggested_category_id: number | null;
  suggested_site_id: number | null;
  title: string;
}

const MAX_TITLE = 200;

/**
 * One spoken sentence as a proposed entry: "two hours of couples therapy yesterday at Riverside
 * Clinic". Only the clinician's own categories and sites can be suggested, since those are the
 * only ones passed in.
 */
export function parseVoiceEntry(text: string, categories: Category[], today: string, sites: Site[] = []): VoiceEntry {
  const said = ` ${text.toLowerCase().replace(/[,.!?]/g, ' ')} `;
  let hours: number | null = null;
  const number = `(\\d+(?:\\.\\d+)?|${Object.keys(NUMBER_WORDS).join('|')})`;
  const hourMatch = new RegExp(`${number}\\s*(?:and a half\\s*)?(?:hours?|hrs?)\\b(\\s*and a half)?`).exec(said);
  const minuteMatch = new RegExp(`${number}\\s*(?:minutes?|mins?)\\b`).exec(said);
  const value = (word: string) => NUMBER_WORDS[word] ?? Number(word);
  if (/\bhalf an? hour\b/.test(said)) hours = 0.5;
  else if (hourMatch?.[1]) hours = value(hourMatch[1]) + (/and a half/.test(hourMatch[0]) ? 0.5 : 0);
  if (minuteMatch?.[1]) hours = Math.round(((hours ?? 0) + value(minuteMatch[1]) / 60) * 100) / 100;
  if (hours !== null && !(hours > 0 && hours <= 24)) hours = null;

  let date = DateTime.fromISO(today, { zone: 'utc' });
  if (/\byesterday\b/.test(said)) date = date.minus({ days: 1 });
  else {
    const weekday = WEEKDAYS.findIndex((name) => said.includes(` ${name} `));
    if (weekday >= 0) {
      // A weekday named without a date is the last one before today: nobody logs hours ahead.
      const back = ((date.weekday % 7) - weekday + 7) % 7 || 7;
      date = date.minus({ days: back });
    }
  }
  const iso = /\b(\d{4}-\d{2}-\d{2})\b/.exec(said);
  const entry_date = iso?.[1] && isCalendarDate(iso[1]) ? iso[1] : (date.toISODate() ?? today);

  const ordered = [...categories].sort((a, b) => a.sort_order - b.sort_order);
  const byName = ordered.find((category) => said.includes(` ${category.name.toLowerCase()} `));
  const bucket = BUCKET_WORDS.find(([, words]) => words.test(said))?.[0];
  const category = byName ?? (bucket ? ordered.find((entry) => entry.bucket === bucket) : undefined);
  // The longest name first, so "Riverside Clinic North" wins over "Riverside Clinic".
  const site = [...sites]
    .sort((a, b) => b.name.length - a.name.length)
    .find((candidate) => {
      const name = candidate.name
        .toLowerCase()
        .replace(/[,.!?]/g, ' ')
        .trim();
      return name !== '' && said.includes(` ${name} `);
    });
  return {
    entry_date,
    hours,
    suggested_category_id: category?.id ?? null,
    suggested_site_id: site?.id ?? null,
    title: text.trim().slice(0, MAX_TITLE),
  };
}
