import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { Db } from '../db.js';
import { ApiError } from '../http.js';
import { emptyDb, makeClinician, makePatient, makeSession } from '../testing.js';
import { archivePatients, cleanFields, deletePermanently, getPatient, listPatients, updatePatient } from './store.js';

let db: Db;
let me: number;
beforeEach(() => {
  db = emptyDb();
  me = makeClinician(db);
});
afterEach(() => db.close());

/** The refusal a store call throws, as status and sentence. */
function refusal(call: () => unknown): { status: number; message: string; extras: Record<string, unknown> } {
  try {
    call();
  } catch (error) {
    if (error instanceof ApiError) return { status: error.status, message: error.message, extras: error.extras };
    throw error;
  }
  throw new Error('expected a refusal');
}

describe('cleanFields', () => {
  it.each<[string, Record<string, unknown>, string]>([
    ['text that is too long', { first_name: 'x'.repeat(101) }, '"first_name" is too long.'],
    ['a number where text goes', { phone: 5550100 }, '"phone" must be text.'],
    ['an age out of range', { age: -1 }, '"age" must be a whole number from 0 to 120.'],
    ['a fractional duration', { session_duration: 50.5 }, '"session_duration" must be a whole number from 5 to 600.'],
    ['an unknown unit kind', { client_type: 'team' }, '"client_type" must be individual, couple, family or group.'],
    ['a day that does not exist', { date_of_birth: '1990-02-30' }, '"date_of_birth" must be a date (YYYY-MM-DD).'],
    ['a date in another shape', { date_of_birth: '02/01/1990' }, '"date_of_birth" must be a date (YYYY-MM-DD).'],
    ['a month and day out of range', { date_of_birth: '1990-13-45' }, '"date_of_birth" must be a date (YYYY-MM-DD).'],
    ['nines for a date', { date_of_birth: '9999-99-99' }, '"date_of_birth" must be a date (YYYY-MM-DD).'],
    ['an age in hexadecimal', { age: '0x10' }, '"age" must be a whole number from 0 to 120.'],
    ['an age with an exponent', { age: '1e1' }, '"age" must be a whole number from 0 to 120.'],
    ['an age with a fraction', { age: '16.0' }, '"age" must be a whole number from 0 to 120.'],
    [
      'a blank-padded word',
      { session_duration: ' fifty ' },
      '"session_duration" must be a whole number from 5 to 600.',
    ],
  ])('refuses %s by name', (_case, body, message) => {
    expect(refusal(() => cleanFields(body))).toMatchObject({ status: 400, message });
  });

  it('keeps writable fields, drops what the service owns, and turns blanks into null', () => {
    expect(
      cleanFields({
        display_name: 'A',
        age: '34',
        sms_consent: '',
        status: 'archived',
        is_sample: true,
        legal_hold: true,
        members: ['Pat', 3],
      }),
    ).toEqual({ display_name: 'A', age: 34, sms_consent: null, members: '["Pat"]' });
  });
});

describe('charts', () => {
  it("answers another clinician's chart exactly like a missing one", () => {
    const theirs = makePatient(db, makeClinician(db));
    for (const call of [
      () => getPatient(db, me, theirs.id),
      () => updatePatient(db, me, theirs.id, { notes: 'x' }),
      () => getPatient(db, me, 999_999),
    ]) {
      expect(refusal(call)).toMatchObject({ status: 404, message: 'Client not found.' });
    }
    expect(archivePatients(db, me, [theirs.id])).toBe(0);
  });

  it('numbers client codes per kind and clinician, skipping codes already taken', () => {
    makePatient(db, me, { client_id: 'CLT-002' });
    const codes = [makePatient(db, me), makePatient(db, me), makePatient(db, me, { client_type: 'couple' })].map(
      (p) => p.client_id,
    );
    expect(codes).toEqual(['CLT-003', 'CLT-004', 'CPL-001']);
    expect(makePatient(db, makeClinician(db)).client_id).toBe('CLT-001');
  });

  it('lists with session counts and the last session date, filtered by status and search', () => {
    const seen = makePatient(db, me, { display_name: 'Rowan Vale', presenting_concerns: 'Panic at work' });
    makeSession(db, seen.id, { date: '2026-03-02' });
    makeSession(db, seen.id, { date: '2026-04-20', signed: true });
    const archived = makePatient(db, me, { display_name: 'Ira Moss' });
    archivePatients(db, me, [archived.id]);

    const active = listPatients(db, me, { search: '', status: 'active' });
    expect(active).toEqual([
      expect.objectContaining({ id: seen.id, session_count: 2, last_session_date: '2026-04-20', open_forms_count: 0 }),
    ]);
    expect(listPatients(db, me, { search: 'PANIC', status: 'all' }).map((r) => r.id)).toEqual([seen.id]);
    expect(listPatients(db, me, { search: '', status: 'archived' }).map((r) => r.id)).toEqual([archived.id]);
  });
});

describe('search', () => {
  const composed = 'Zo\u00eb';
  const decomposed = 'Zoe\u0308';

  it('finds a name whichever way its accents were typed, stored or searched, in any case', () => {
    // A row stored before names were normalised keeps its decomposed spelling.
    const older = makePatient(db, me, { display_name: `${decomposed} Hart` });
    const newer = makePatient(db, me, cleanFields({ display_name: `${decomposed} Lane` }));
    expect(newer.display_name).toBe(`${composed} Lane`);
    for (const query of [composed, decomposed, 'ZO\u00cb', 'zoe\u0308 h']) {
      const found = listPatients(db, me, { search: query, status: 'all' }).map((r) => r.id);
      expect(found).toEqual(query.endsWith('h') ? [older.id] : [older.id, newer.id]);
    }
    expect(listPatients(db, me, { search: 'Zoe Hart', status: 'all' })).toEqual([]);
  });

  it('folds case the same on both sides', () => {
    const row = makePatient(db, me, { display_name: 'Weiß' });
    expect(listPatients(db, me, { search: 'WEISS', status: 'all' }).map((r) => r.id)).toEqual([row.id]);
  });
});

describe('deletePermanently', () => {
  it.each<[string, () => { id: number }, boolean, Record<string, unknown>]>([
    [
      'a chart with a signed note',
      () => {
        const chart = makePatient(db, me);
        makeSession(db, chart.id, { date: '2025-05-01', signed: true });
        archivePatients(db, me, [chart.id]);
        return chart;
      },
      true,
      { can_delete_created_in_error: false, signed_notes: 1, legal_hold: false, retention_until: '2032-05-01' },
    ],
    [
      'a chart on legal hold',
      () => makePatient(db, me, {}, { status: 'archived', legalHold: true }),
      true,
      { legal_hold: true, signed_notes: 0 },
    ],
    [
      'an active chart not marked created in error',
      () => makePatient(db, me),
      false,
      { can_delete_created_in_error: true },
    ],
  ])('keeps %s and answers 423 with the facts', (_case, make, createdInError, facts) => {
    const chart = make();
    const answer = refusal(() => deletePermanently(db, me, chart.id, createdInError, 'Duplicate'));
    expect(answer).toMatchObject({ status: 423, message: 'This record is under retention.' });
    expect(answer.extras).toMatchObject(facts);
    expect(getPatient(db, me, chart.id).id).toBe(chart.id);
  });

  it('erases archived, sample and created-in-error charts without signed notes, with their sessions', () => {
    const charts = [
      makePatient(db, me, {}, { status: 'archived' }),
      makePatient(db, me, {}, { isSample: true }),
      makePatient(db, me),
    ];
    makeSession(db, charts[0]!.id);
    expect(refusal(() => deletePermanently(db, me, charts[2]!.id, true, ''))).toMatchObject({ status: 400 });
    deletePermanently(db, me, charts[0]!.id, false, '');
    deletePermanently(db, me, charts[1]!.id, false, '');
    deletePermanently(db, me, charts[2]!.id, true, 'Opened twice');
    for (const chart of charts) expect(refusal(() => getPatient(db, me, chart.id)).status).toBe(404);
    expect(db.prepare('SELECT COUNT(*) FROM patient_sessions').pluck().get()).toBe(0);
  });
});
