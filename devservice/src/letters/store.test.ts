import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Db } from '../db.js';
import { emptyDb, refusal, makeClinician, makePatient } from '../testing.js';
import { createLetter, updateLetter } from './store.js';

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
