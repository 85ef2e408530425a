import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, makePatient, makeSession, testConfig } from '../testing.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { setSupervisor } from './queues.js';

let app: FastifyInstance;
let me: number;
let headers: Record<string, string>;
beforeEach(() => {
  app = buildServer(testConfig());
  me = makeClinician(app.db);
  headers = bearerOf(app, me);
});
afterEach(() => app.close());

type Method = 'GET' | 'POST' | 'PUT' | 'DELETE';
const call = (method: Method, url: string, payload?: unknown, as = headers) =>
  app.inject({
    method,
    url: `/api${url}`,
    headers: as,
    ...(payload === undefined ? {} : { payload: payload as object }),
  });

const soap = (subjective: string) => ({
  note_format: 'SOAP',
  subjective,
  notes_json: JSON.stringify({
    SOAP: { subjective, objective: '', assessment: '', plan: '' },
    WORKSPACE: { sessionType: 'x' },
  }),
  duration_minutes: 53,
});

describe('saving and signing notes', () => {
  it('stores a note with its notes_json as sent, and dates it by the clinician’s own calendar', async () => {
    const chart = makePatient(app.db, me);
    const saved = await call('POST', `/patients/${chart.id}/sessions`, soap('Slept 6 hours.'));
    expect(saved.statusCode).toBe(201);
    const record = saved.json();
    expect(record).toMatchObject({
      subjective: 'Slept 6 hours.',
      duration_minutes: 53,
      signed_at: null,
      cosign_status: 'none',
    });
    expect(JSON.parse(record.notes_json).WORKSPACE).toEqual({ sessionType: 'x' });
    expect(record.session_date).toBe(clinicianToday(app.db, me));
    const read = await call('GET', `/patients/${chart.id}/sessions/${record.id}`);
    expect(read.json().notes_json).toBe(record.notes_json);
  });

  it('takes today from the clinician’s time zone, not the UTC date of the instant', () => {
    app.db.prepare("UPDATE therapists SET preferred_timezone = 'America/Los_Angeles' WHERE id = ?").run(me);
    // 03:30 UTC on the 5th is still the evening of the 4th in California.
    expect(clinicianToday(app.db, me, new Date('2026-03-05T03:30:00Z'))).toBe('2026-03-04');
    app.db.prepare("UPDATE therapists SET preferred_timezone = 'Asia/Tokyo' WHERE id = ?").run(me);
    expect(clinicianToday(app.db, me, new Date('2026-03-04T20:00:00Z'))).toBe('2026-03-05');
  });

  it.each([
    ['a bad format', { note_format: 'ESSAY' }, '"note_format" must be SOAP, BIRP, DAP, GIRP, DMH_SIR or INTAKE.'],
    ['a bad date', { session_date: '2026-02-30' }, '"session_date" must be a date (YYYY-MM-DD).'],
    ['a duration out of range', { duration_minutes: 0 }, '"duration_minutes" must be a whole number from 1 to 600.'],
    ['a malformed notes_json', { notes_json: '{' }, '"notes_json" must be JSON text.'],
    ['a section that is not text', { subjective: 3 }, '"subjective" must be text.'],
  ])('refuses %s', async (_label, body, error) => {
    const chart = makePatient(app.db, me);
    const answer = await call('POST', `/patients/${chart.id}/sessions`, body);
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toBe(error);
  });

  it('locks a signed note: no edits, no delete, amendments only, kept with author and time in order', async () => {
    const chart = makePatient(app.db, me);
    const draft = (await call('POST', `/patients/${chart.id}/sessions`, soap('First words.'))).json();
    const early = await call('POST', `/patients/${chart.id}/sessions/${draft.id}/amendments`, { amendment_text: 'x' });
    expect([early.statusCode, early.json().error]).toEqual([
      409,
      'Only a signed note takes amendments; edit the draft instead.',
    ]);

    const signed = (
      await call('PUT', `/patients/${chart.id}/sessions/${draft.id}`, { ...soap('Final words.'), signed_at: 'now' })
    ).json();
    expect(signed).toMatchObject({ subjective: 'Final words.', is_signed: true, cosign_status: 'none' });

    const edit = await call('PUT', `/patients/${chart.id}/sessions/${draft.id}`, soap('Changed.'));
    expect([edit.statusCode, edit.json().error]).toEqual([
      423,
      'This note is signed and locked. Add an amendment instead.',
    ]);
    expect((await call('DELETE', `/patients/${chart.id}/sessions/${draft.id}`)).statusCode).toBe(423);
    // The AI side panels are not the note and may still be written.
    expect(
      (await call('PUT', `/patients/${chart.id}/sessions/${draft.id}`, { ai_feedback: 'Themes.' })).statusCode,
    ).toBe(200);

    const empty = await call('POST', `/patients/${chart.id}/sessions/${draft.id}/amendments`, { amendment_text: '  ' });
    expect([empty.statusCode, empty.json().error]).toEqual([400, 'Amendment text is required.']);
    for (const text of ['Late entry one.', 'Late entry two.']) {
      expect(
        (
          await call('POST', `/patients/${chart.id}/sessions/${draft.id}/amendments`, {
            amendment_text: text,
            reason: 'Late entry',
          })
        ).statusCode,
      ).toBe(201);
    }
    const read = (await call('GET', `/patients/${chart.id}/sessions/${draft.id}`)).json();
    expect(read.subjective).toBe('Final words.');
    expect(read.amendments).toEqual([
      expect.objectContaining({
        amendment_text: 'Late entry one.',
        reason: 'Late entry',
        author_name: expect.stringMatching(/Clinician/),
      }),
      expect.objectContaining({ amendment_text: 'Late entry two.', created_at: expect.any(String) }),
    ]);
  });

  it('refuses to sign a note without content', async () => {
    const chart = makePatient(app.db, me);
    const answer = await call('POST', `/patients/${chart.id}/sessions`, { ...soap(''), signed_at: 'now' });
    expect([answer.statusCode, answer.json().error]).toEqual([422, 'Only notes with content can be signed here.']);
    expect((await call('GET', `/patients/${chart.id}/sessions`)).json()).toEqual([]);
  });

  it('stores a replayed save once, answering the replay with the first record', async () => {
    const chart = makePatient(app.db, me);
    const keyed = { ...headers, 'idempotency-key': 'outbox-1' };
    const first = await call('POST', `/patients/${chart.id}/sessions`, soap('Offline words.'), keyed);
    const again = await call('POST', `/patients/${chart.id}/sessions`, soap('Offline words.'), keyed);
    expect(again.json().id).toBe(first.json().id);
    expect(again.headers['idempotent-replayed']).toBe('true');
    expect((await call('GET', `/patients/${chart.id}/sessions`)).json()).toHaveLength(1);
  });

  it('toggles sharing and exports text for download only', async () => {
    const chart = makePatient(app.db, me);
    const note = (await call('POST', `/patients/${chart.id}/sessions`, soap('<b>bold?</b>'))).json();
    expect((await call('POST', `/patients/${chart.id}/sessions/${note.id}/share`, { visible: true })).json()).toEqual({
      client_visible: true,
    });
    const exported = await call('GET', `/patients/${chart.id}/sessions/export?session_id=${note.id}`);
    expect(exported.headers['content-type']).toBe('text/plain; charset=utf-8');
    expect(exported.headers['content-disposition']).toMatch(/^attachment/);
    expect(exported.body).toContain('<b>bold?</b>');
    // A draft's export says so; once signed, it names who signed it.
    expect(exported.body).toContain('DRAFT: NOT SIGNED');
    const none = await call('GET', `/patients/${chart.id}/sessions/export?from=2000-01-01&to=2000-01-02`);
    expect(none.json().error).toBe('No sessions to export with the selected date range.');
  });
});

describe('co-signing', () => {
  it.each([
    ['co-signs', 'cosign', {}, { cosign_status: 'cosigned', is_signed: true }],
    [
      'returns with a note',
      'reject',
      { note: 'Add the interventions.' },
      { cosign_status: 'rejected', is_signed: false, cosign_note: 'Add the interventions.' },
    ],
  ])('a supervisor %s a supervisee’s note', async (_label, action, body, outcome) => {
    const supervisor = makeClinician(app.db);
    const trainee = makeClinician(app.db, { credential_type: 'trainee' });
    setSupervisor(app.db, trainee, supervisor);
    const as = bearerOf(app, trainee);
    const boss = bearerOf(app, supervisor);
    const chart = makePatient(app.db, trainee);
    const signed = (
      await call('POST', `/patients/${chart.id}/sessions`, { ...soap('Trainee note.'), signed_at: 'now' }, as)
    ).json();
    expect(signed).toMatchObject({
      cosign_status: 'pending',
      cosign_required: true,
      pending_cosigner_name: expect.stringMatching(/Clinician/),
    });

    const pendingEdit = await call('PUT', `/patients/${chart.id}/sessions/${signed.id}`, soap('x'), as);
    expect([pendingEdit.statusCode, pendingEdit.json().error]).toEqual([
      423,
      'This note is locked while it awaits co-signature.',
    ]);
    expect(
      (await call('POST', `/patients/${chart.id}/sessions/${signed.id}/amendments`, { amendment_text: 'x' }, as))
        .statusCode,
    ).toBe(423);

    // Another clinician neither sees nor decides it.
    expect((await call('POST', `/practice/cosigns/${signed.id}/cosign`, {}, headers)).statusCode).toBe(404);
    expect((await call('GET', '/practice/cosigns', undefined, boss)).json().pending).toEqual([
      expect.objectContaining({ session_id: signed.id, preview: 'Trainee note.' }),
    ]);
    const noNote = await call('POST', `/practice/cosigns/${signed.id}/reject`, { note: ' ' }, boss);
    expect([noNote.statusCode, noNote.json().error]).toEqual([400, 'A return note is required.']);

    const decided = await call('POST', `/practice/cosigns/${signed.id}/${action}`, body, boss);
    expect(decided.json()).toMatchObject(outcome);
    expect((await call('POST', `/practice/cosigns/${signed.id}/cosign`, {}, boss)).statusCode).toBe(409);
    expect((await call('GET', '/practice/cosigns', undefined, boss)).json().pending).toEqual([]);

    const edit = await call('PUT', `/patients/${chart.id}/sessions/${signed.id}`, soap('Revised.'), as);
    expect(edit.statusCode).toBe(action === 'reject' ? 200 : 423);
    if (action === 'reject') {
      const again = await call('PUT', `/patients/${chart.id}/sessions/${signed.id}`, { signed_at: 'now' }, as);
      expect(again.json()).toMatchObject({ cosign_status: 'pending', cosign_note: null });
    }
  });
});

describe('the unsigned backlog', () => {
  it('bulk-signs what it can and names each note it could not sign, with the reason', async () => {
    const chart = makePatient(app.db, me);
    const a = makeSession(app.db, chart.id, { fields: { subjective: 'Content A' } });
    const b = makeSession(app.db, chart.id, { fields: { plan: 'Content B' } });
    const empty = makeSession(app.db, chart.id);
    const done = makeSession(app.db, chart.id, { signed: true, fields: { plan: 'x' } });
    const theirs = makeSession(app.db, makePatient(app.db, makeClinician(app.db)).id, { fields: { plan: 'x' } });
    expect(
      (await call('GET', '/sessions/unsigned'))
        .json()
        .sessions.map((s: { id: number }) => s.id)
        .sort(),
    ).toEqual([a, b, empty].sort());

    const answer = (await call('POST', '/sessions/bulk-sign', { session_ids: [a, empty, b, done, theirs] })).json();
    expect(answer).toEqual({
      signed: 2,
      session_ids: [a, b],
      failed: [
        { id: empty, error: 'Only notes with content can be signed here.' },
        { id: done, error: 'This note is already signed.' },
        { id: theirs, error: 'Session not found.' },
      ],
    });
    expect((await call('GET', '/sessions/unsigned')).json().sessions.map((s: { id: number }) => s.id)).toEqual([empty]);
    expect((await call('POST', '/sessions/bulk-sign', { session_ids: [] })).statusCode).toBe(400);
  });
});

describe('a trainee copy checklist', () => {
  it('is stored with the note and shown in the backlog', async () => {
    const chart = makePatient(app.db, me);
    const id = makeSession(app.db, chart.id, { fields: { subjective: 'Content' } });
    const stamp = '2026-12-10T09:30:00.000Z';
    const put = await call('PUT', `/patients/${chart.id}/sessions/${id}`, {
      draft_completed_at: stamp,
      reviewed_by_trainee_at: stamp,
      copied_to_ehr_at: null,
      needs_supervision: 1,
      trainee_note_status: 'Discuss in Supervision',
      supervision_question: 'Was I too directive?',
      copy_to_ehr_checklist_json: JSON.stringify({
        draft_completed: true,
        reviewed_by_trainee: true,
        needs_supervision: true,
      }),
    });
    expect(put.statusCode).toBe(200);
    expect(put.json()).toMatchObject({
      reviewed_by_trainee_at: stamp,
      copied_to_ehr_at: null,
      trainee_note_status: 'Discuss in Supervision',
    });
    const row = (await call('GET', '/sessions/unsigned')).json().sessions.find((s: { id: number }) => s.id === id);
    expect(row).toMatchObject({
      draft_completed_at: stamp,
      reviewed_by_trainee_at: stamp,
      risk_safety_checked_at: null,
      needs_supervision: 1,
    });
    expect(row).not.toHaveProperty('supervision_question');
  });
});
