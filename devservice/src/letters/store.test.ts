import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Db } from '../db.js';
import { emptyDb, refusal, makeClinician, makePatient } from '../testing.js';
import { createLetter, listLetters, updateLetter } from './store.js';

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
    expect(letter.content).toMatch(
      /^Registrar,\n\nI am writing regarding Noor Patel, who is currently in care with me\. Sessions take place weekly\./,
    );
    expect(createLetter(db, me, chart, 'esa', {}).content.startsWith('To whom it may concern,')).toBe(true);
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
    expect(listed.map((l) => [l.id, l.status, l.content.slice(0, 11)])).toEqual([
      [first.id, 'finalized', 'Final words'],
      [second.id, 'draft', 'To whom it '],
    ]);
    expect(listed.every((l) => typeof l.created_at === 'string' && l.updated_at >= l.created_at)).toBe(true);
    expect(listLetters(db, makeClinician(db), chart.id)).toEqual([]);
    expect(listLetters(db, me, makePatient(db, me).id)).toEqual([]);
  });
});
