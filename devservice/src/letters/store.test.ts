import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Db } from '../db.js';
import { emptyDb, refusal, makeClinician, makePatient } from '../testing.js';
import { createLetter, listLetters, updateLetter } from './store.js';
import { cadenceOf } from '../schedule/cadence.js';
import { addDays } from '../shared/clinicianDay.js';

let db: Db;
let me: number;
beforeEach(() => {
  db = emptyDb();
  me = makeClinician(db);
});
afterEach(() => db.close());

describe('letters', () => {
  it('drafts from the chart and the chosen options', () => {
    const chart = makePatient(db, me, { display_name: 'Noor Patel' });
    const letter = createLetter(db, me, chart, 'attendance', { recipient: ' Registrar ', include_frequency: true });
    expect(letter).toMatchObject({ title: 'Attendance confirmation for Noor Patel', status: 'draft' });
    // Dated on the clinician's day, addressed, and from a named, credentialed clinician.
    expect(letter.content).toMatch(
      /^[A-Z][a-z]+ \d{1,2}, \d{4}\n\nRegistrar,\n\nI am writing regarding Noor Patel, who is currently in care with me\./,
    );
    expect(letter.content).toMatch(/\nSincerely,\n\n.+, (Licensed clinician|Associate|Trainee|[A-Z0-9-]+)\n/);
    // No appointments on record: the letter does not invent a frequency.
    expect(letter.content).not.toMatch(/Sessions take place/);
    expect(letter.content).toContain('[Session frequency:');
    expect(createLetter(db, me, chart, 'esa', {}).content.split('\n')[2]).toBe('To whom it may concern,');
    expect(() => createLetter(db, me, chart, 'nope', {})).toThrow(refusal(400, 'Choose a letter template.'));
  });

  it('saves and finalizes a draft of the clinician’s own charts only, and then keeps it', () => {
    const letter = createLetter(db, me, makePatient(db, me), 'attendance', {});
    expect(() => updateLetter(db, makeClinician(db), letter.id, 'Changed', undefined)).toThrow(
      refusal(404, 'Letter not found.'),
    );
    expect(() => updateLetter(db, me, letter.id, '  ', undefined)).toThrow(refusal(400, 'The letter is empty.'));
    expect(updateLetter(db, me, letter.id, 'Final text', 'finalized')).toMatchObject({
      content: 'Final text',
      status: 'finalized',
    });
    expect(() => updateLetter(db, me, letter.id, 'Later', undefined)).toThrow(
      refusal(400, 'This letter is finalized and can no longer change.'),
    );
  });
});

describe('saved letters of a chart', () => {
  it('lists drafts and finalized letters with their dates, latest change first, for the chart owner only', async () => {
    const chart = makePatient(db, me, { display_name: 'Noor Patel' });
    const other = makePatient(db, me, { display_name: 'Ola Berg' });
    const first = createLetter(db, me, chart, 'attendance', {});
    const second = createLetter(db, me, chart, 'esa', {});
    createLetter(db, me, other, 'esa', {});
    await new Promise((resolve) => setTimeout(resolve, 5));
    updateLetter(db, me, first.id, 'Final words', 'finalized');
    const listed = listLetters(db, me, chart.id);
    expect(
      listed.map((l) => [l.id, l.status, l.content.replace(/^[A-Z][a-z]+ \d{1,2}, \d{4}\n\n/, '').slice(0, 11)]),
    ).toEqual([
      [first.id, 'finalized', 'Final words'],
      [second.id, 'draft', 'To whom it '],
    ]);
    expect(listed.every((l) => typeof l.created_at === 'string' && l.updated_at >= l.created_at)).toBe(true);
    expect(listLetters(db, makeClinician(db), chart.id)).toEqual([]);
    expect(listLetters(db, me, makePatient(db, me).id)).toEqual([]);
  });
});

describe('the frequency a letter states', () => {
  const days = (start: string, ...gaps: number[]) => {
    const out = [start];
    for (const gap of gaps) out.push(addDays(out[out.length - 1] as string, gap));
    return out;
  };
  it.each([
    ['weekly', days('2026-10-05', 7, 7, 7, 7), 'weekly'],
    ['weekly with one missed week', days('2026-10-05', 7, 14, 7, 7), 'weekly'],
    ['fortnightly', days('2026-10-05', 14, 14, 14), 'every two weeks'],
    ['fortnightly with an extra crisis visit', days('2026-10-05', 14, 14, 3, 11, 14), 'every two weeks'],
    ['monthly', days('2026-08-03', 28, 35, 28), 'monthly'],
    ['two visits are not a pattern', days('2026-10-05', 7), null],
    ['irregular', days('2026-10-05', 2, 20, 45), null],
  ])('%s', (_case, visits, expected) => {
    expect(cadenceOf(visits)).toBe(expected);
  });

  it('reads the schedule: a fortnightly client is not called weekly', () => {
    const chart = makePatient(db, me, { display_name: 'Ola Berg' });
    const insert = db.prepare(
      `INSERT INTO appointments (therapist_id, patient_id, scheduled_start, duration_minutes, appointment_type, status, created_at, updated_at)
       VALUES (?, ?, ?, 50, 'individual', 'scheduled', ?, ?)`,
    );
    const today = Date.now();
    for (const weeks of [-6, -4, -2, 2]) {
      const at = new Date(today + weeks * 7 * 86_400_000).toISOString();
      insert.run(me, chart.id, at, at, at);
    }
    const letter = createLetter(db, me, chart, 'attendance', { recipient: 'HR', include_frequency: true });
    expect(letter.content).toContain('Sessions take place every two weeks.');
  });
});
