import type { Db } from '../db.js';
import type { Fields } from '../http.js';

/**
 * Phrases every clinician has from the start, so the "." picker is useful on day one. A
 * clinician's own phrase with the same trigger takes its place.
 */
export const STARTER_PHRASES: readonly { trigger: string; title: string; body: string }[] = [
  {
    trigger: 'denysi',
    title: 'Denies SI/HI',
    body: 'Client denies suicidal ideation, intent or plan, and denies homicidal ideation. Safety plan reviewed.',
  },
  {
    trigger: 'mse',
    title: 'Mental status exam (within normal limits)',
    body: 'Alert and oriented x4. Appearance appropriate, speech normal in rate and volume, mood "okay", affect congruent, thought process linear and goal-directed, no perceptual disturbances reported, insight and judgment fair.',
  },
  {
    trigger: 'hw',
    title: 'Homework assigned',
    body: 'Homework: client agreed to practise the skill reviewed today at least 3 times before the next session and to note what helped.',
  },
  {
    trigger: 'next',
    title: 'Next session',
    body: 'Next session scheduled in 1 week, same time. Client knows how to reach crisis services (988) between sessions.',
  },
  {
    trigger: 'tele',
    title: 'Telehealth consent and location',
    body: 'Session held by secure video. Client confirmed their location and a private space, and consented to telehealth.',
  },
  {
    trigger: 'cbt',
    title: 'CBT thought record',
    body: 'Reviewed a thought record: identified the situation, automatic thought, emotion and intensity, evidence for and against, and a balanced thought.',
  },
];

const MAX_PHRASES = 500;

/** The clinician's phrases, then the starter phrases they have not replaced, in a stable order. */
export function listPhrases(db: Db, therapistId: number): Fields[] {
  const own = db
    .prepare('SELECT trigger, title, body FROM smart_phrases WHERE therapist_id = ? ORDER BY trigger, id LIMIT ?')
    .all(therapistId, MAX_PHRASES) as { trigger: string; title: string; body: string }[];
  const taken = new Set(own.map((phrase) => phrase.trigger.toLowerCase()));
  return [...own, ...STARTER_PHRASES.filter((phrase) => !taken.has(phrase.trigger.toLowerCase()))];
}

export function addPhrase(db: Db, therapistId: number, phrase: { trigger: string; title: string; body: string }): void {
  db.prepare(
    'INSERT INTO smart_phrases (therapist_id, trigger, title, body) VALUES (?, ?, ?, ?) ON CONFLICT (therapist_id, trigger) DO UPDATE SET title = excluded.title, body = excluded.body',
  ).run(therapistId, phrase.trigger, phrase.title, phrase.body);
}
