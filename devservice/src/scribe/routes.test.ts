import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, makePatient, testConfig } from '../testing.js';
import { splitSections } from './drafting.js';
import { NO_SPEECH_SERVICE, testRecording } from '../shared/speech.js';
import { MAX_OPEN_UPLOADS, TOO_MANY_UPLOADS } from './store.js';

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

const events = (body: string) =>
  body
    .split('\n')
    .filter((line) => line.startsWith('data: ') && line !== 'data: [DONE]')
    .map((line) => JSON.parse(line.slice(6)) as Record<string, unknown>);

describe('streamed drafts', () => {
  it('streams a heartbeat, the text in parts, then sections built only from the input’s sentences', async () => {
    const answer = await call('POST', '/ai/workspace', {
      sessionType: 'ongoing',
      noteFormat: 'SOAP',
      sessionNotes: 'Client reported panic at work twice. We practiced paced breathing. Plan: keep a panic log.',
    });
    expect(answer.statusCode).toBe(200);
    expect(answer.headers['content-type']).toContain('text/event-stream');
    const list = events(answer.body);
    expect(list[0]).toEqual({ heartbeat: true });
    expect(list.filter((e) => typeof e.text === 'string').length).toBeGreaterThan(1);
    const done = list.at(-1) as { done: boolean; sections: Record<string, string> };
    expect(done.done).toBe(true);
    expect(done.sections.documentation).toContain('Subjective: Client reported panic at work twice.');
    expect(done.sections.documentation).toContain('Objective: We practiced paced breathing.');
    expect(done.sections.documentation).toContain('Plan: keep a panic log.');
    expect(done.sections.documentation).not.toContain('Plan: Plan:');
    expect(done.sections.diagnosis).toBe('Not assessed.');
  });

  it('carries an intake’s mental status into the draft, an unchosen domain as not assessed', async () => {
    const answer = await call('POST', '/ai/workspace', {
      sessionType: 'intake',
      noteFormat: 'SOAP',
      presentingProblem: 'Panic attacks at work.',
      intakeAddons: ['mse'],
      mseStructured: { appearance: 'Casually dressed', mood: 'Anxious', affect: '' },
    });
    const done = events(answer.body).at(-1) as { sections: Record<string, string> };
    const objective = /^Objective: (.*)$/m.exec(done.sections.documentation ?? '')?.[1] ?? '';
    expect(objective).toContain('Mental status: Appearance Casually dressed; Attitude Not assessed;');
    expect(objective).toContain('Affect Not assessed; Mood Anxious;');
    expect(objective).not.toMatch(/normal|unremarkable|within/i);

    // The checklists the clinician ticked reach the intake note.
    const ticked = await call('POST', '/ai/workspace', {
      sessionType: 'intake',
      presentingProblem: 'Panic attacks at work.',
      reasonForTherapy: ['Anxiety or worry'],
      problemTypes: ['Work or school'],
      copingSkills: ['Exercise', 'Journaling'],
    });
    const note = (events(ticked.body).at(-1) as { sections: Record<string, string> }).sections.intakeNote ?? '';
    expect(note).toContain('Reason for therapy: Anxiety or worry.');
    expect(note).toContain('Problem types: Work or school.');
    expect(note).toContain('Coping skills: Exercise, Journaling.');

    // Without the mental-status add-on nothing is said about an exam that was not taken.
    const without = await call('POST', '/ai/workspace', { sessionType: 'intake', presentingProblem: 'Panic attacks.' });
    expect(events(without.body).at(-1)).not.toHaveProperty(
      'sections.documentation',
      expect.stringContaining('Mental status'),
    );
  });

  it('refuses an empty form, and a chart of someone else', async () => {
    expect((await call('POST', '/ai/workspace', { sessionType: 'ongoing' })).json()).toEqual({
      error: 'Please enter at least a presenting problem or session notes.',
    });
    const theirs = makePatient(app.db, makeClinician(app.db));
    expect((await call('POST', '/ai/workspace', { sessionNotes: 'x.', patientId: theirs.id })).statusCode).toBe(404);
  });

  it.each([
    [
      'markers in order',
      '===DOCUMENTATION===\n S: a \n===DIAGNOSIS===\nF41.1',
      { documentation: 'S: a', diagnosis: 'F41.1' },
    ],
    ['text before the first marker is dropped', 'preamble ===SUPERVISION=== ask', { supervision: 'ask' }],
    ['no markers', 'just text', {}],
  ])('splits raw output by its markers: %s', (_name, raw, sections) => {
    expect(splitSections(raw)).toEqual(sections);
  });
});

describe('source check', () => {
  it('marks a statement with a number the source lacks as a failure and an unsupported one as a warning', async () => {
    const answer = await call('POST', '/ai/note-check', {
      noteText:
        'Subjective: Client reported panic at work twice.\nAssessment: Anxiety rated 9 of 10.\nPlan: Start medication review.',
      sourceText: 'Client reported panic at work twice. Anxiety rated 4 of 10.',
      sourceType: 'typed session source',
    });
    const check = answer.json();
    expect(check).toMatchObject({
      fail_count: 1,
      warn_count: 1,
      grounding: { source_provided: true, provenance: { type: 'typed session source' } },
    });
    expect(check.checks.map((c: { severity: string }) => c.severity)).toEqual(['pass', 'fail', 'warn']);
  });
});

describe('templates', () => {
  const example =
    'Presentation: client arrived on time.\nInterventions Used: grounding.\nClient Response: calmer.\nPlan / Homework: sleep log.';
  it('learns headings and a base format without keeping the example, and refuses short examples', async () => {
    const learned = await call('POST', '/ai/note-templates/infer', { name: 'Agency SIR', example });
    expect(learned.json().template).toMatchObject({
      name: 'Agency SIR',
      base_format: 'DMH_SIR',
      sections: ['Presentation', 'Interventions Used', 'Client Response', 'Plan / Homework'],
    });
    expect(JSON.stringify((await call('GET', '/ai/note-templates')).json())).not.toContain('grounding');
    const short = await call('POST', '/ai/note-templates/infer', { name: 'x', example: 'a'.repeat(79) });
    expect(short.json()).toEqual({ error: 'Paste an example of at least 80 characters.' });
    expect((await call('DELETE', `/ai/note-templates/${learned.json().template.id}`)).statusCode).toBe(204);
    expect((await call('GET', '/ai/note-templates')).json()).toEqual({ templates: [] });
  });
});

describe('cloud drafts', () => {
  it('keeps one draft per clinician and key, answers 404 when none, and hides one clinician’s from another', async () => {
    const key = encodeURIComponent('nuvo.workspaceDraft:1:new');
    expect((await call('GET', `/session-note-drafts/${key}`)).statusCode).toBe(404);
    const put = await call('PUT', `/session-note-drafts/${key}`, {
      patient_id: null,
      draft: { form: { sessionNotes: 'x' } },
    });
    expect(put.json().saved_at).toEqual(expect.any(String));
    expect((await call('GET', `/session-note-drafts/${key}`)).json().draft).toEqual({ form: { sessionNotes: 'x' } });
    const other = bearerOf(app, makeClinician(app.db));
    expect((await call('GET', `/session-note-drafts/${key}`, undefined, other)).statusCode).toBe(404);
    await call('DELETE', `/session-note-drafts/${key}`);
    expect((await call('GET', `/session-note-drafts/${key}`)).statusCode).toBe(404);
  });
});

describe('audio uploads', () => {
  const put = (id: string, offset: number, data: Buffer) =>
    app.inject({
      method: 'PUT',
      url: `/api/ai/audio-uploads/${id}?offset=${offset}`,
      headers: { ...headers, 'content-type': 'application/octet-stream' },
      payload: data,
    });

  it('bounds what one account holds open, by count and by bytes, and frees a place on discard', async () => {
    const start = (size: number) => call('POST', '/ai/audio-uploads', { size, mime_type: 'audio/webm' });
    const opened: string[] = [];
    for (let i = 0; i < MAX_OPEN_UPLOADS; i += 1) opened.push((await start(1000)).json().id as string);
    const refused = await start(1000);
    expect([refused.statusCode, refused.json().error]).toEqual([429, TOO_MANY_UPLOADS]);
    // Another clinician's recordings are their own.
    const other = bearerOf(app, makeClinician(app.db));
    expect((await call('POST', '/ai/audio-uploads', { size: 1000, mime_type: 'audio/webm' }, other)).statusCode).toBe(
      201,
    );
    for (const id of opened) await call('DELETE', `/ai/audio-uploads/${id}`);
    const big = 200 * 1024 * 1024;
    for (let i = 0; i < 3; i += 1) expect((await start(big)).statusCode).toBe(201);
    expect((await start(1)).statusCode).toBe(429);
  });

  it('resumes after a lost piece from the count received, then transcribes a recording it knows', async () => {
    const wav = testRecording();
    const start = (
      await call('POST', '/ai/audio-uploads', { size: wav.length, mime_type: 'audio/wav', duration_seconds: 1 })
    ).json();
    expect((await put(start.id, 0, wav.subarray(0, 6000))).json().received).toBe(6000);
    // The client lost the answer and sends the first piece again: told where to go on from.
    const again = await put(start.id, 0, wav.subarray(0, 6000));
    expect(again.statusCode).toBe(409);
    expect(again.json().received).toBe(6000);
    expect((await call('GET', `/ai/audio-uploads/${start.id}`)).json().received).toBe(6000);
    expect((await put(start.id, 6000, wav.subarray(6000))).json().received).toBe(wav.length);
    const imported = (
      await call('POST', `/ai/audio-uploads/${start.id}/import`, { mode: 'ongoing', diarize: 'true' })
    ).json();
    expect(imported.transcript).toMatch(/^Client reported sleeping better/);
    expect(imported.diarization).toEqual({ enabled: false, fallback: true, segments: [], speakerLabels: [] });
    // The audio is not kept once read.
    expect((await call('GET', `/ai/audio-uploads/${start.id}`)).statusCode).toBe(404);
  });

  it('says plainly that no speech service is configured for any other recording', async () => {
    const audio = Buffer.from('not the known recording');
    const start = (await call('POST', '/ai/audio-uploads', { size: audio.length, mime_type: 'audio/webm' })).json();
    await put(start.id, 0, audio);
    const answer = await call('POST', `/ai/audio-uploads/${start.id}/import`, { mode: 'ongoing' });
    expect(answer.statusCode).toBe(503);
    expect(answer.json()).toEqual({ error: NO_SPEECH_SERVICE });
  });

  it.each([
    [
      { size: 201 * 1024 * 1024, mime_type: 'audio/webm' },
      413,
      'This recording is larger than 200 MB. Upload a shorter or compressed recording.',
    ],
    [
      { size: 10, mime_type: 'audio/webm', duration_seconds: 3 * 3600 + 1 },
      413,
      'This recording is longer than 3 hours. Upload a shorter recording.',
    ],
    [{ size: 0, mime_type: 'audio/webm' }, 400, 'No audio was captured. Try again.'],
    [
      { size: 10, mime_type: 'text/html' },
      400,
      'This file is not a recording Nuvo can read. Use WebM, MP4, M4A, OGG, MP3 or WAV audio.',
    ],
  ])('refuses %j', async (body, status, error) => {
    const answer = await call('POST', '/ai/audio-uploads', body);
    expect(answer.statusCode).toBe(status);
    expect(answer.json()).toEqual({ error });
  });

  it('refuses to transcribe before every byte is in, and hides uploads from other clinicians', async () => {
    const start = (await call('POST', '/ai/audio-uploads', { size: 100, mime_type: 'audio/webm' })).json();
    await put(start.id, 0, Buffer.alloc(40));
    expect((await call('POST', `/ai/audio-uploads/${start.id}/import`, {})).json()).toMatchObject({ received: 40 });
    const other = bearerOf(app, makeClinician(app.db));
    expect((await call('GET', `/ai/audio-uploads/${start.id}`, undefined, other)).statusCode).toBe(404);
  });
});

describe('process notes and transcripts', () => {
  it('lists process notes newest first with a collapsed summary', async () => {
    const chart = makePatient(app.db, me);
    const saved = await call('POST', `/patients/${chart.id}/sessions/process-notes`, {
      body: 'Felt   pulled\n\ninto rescuing.',
      source: 'workspace_process_note',
    });
    expect(saved.statusCode).toBe(201);
    expect(saved.json().note.summary).toBe('Felt pulled into rescuing.');
    expect((await call('GET', `/patients/${chart.id}/sessions/process-notes`)).json().notes).toHaveLength(1);
    expect((await call('POST', `/patients/${chart.id}/sessions/process-notes`, { body: ' ' })).json()).toEqual({
      error: 'Write your process note first.',
    });
  });

  it('clears the words of a transcript kept until signature once its note is signed, and keeps a retained one', async () => {
    const chart = makePatient(app.db, me);
    const note = async () =>
      (await call('POST', `/patients/${chart.id}/sessions`, { note_format: 'SOAP', subjective: 'x' })).json();
    const session = await note();
    const other = await note();
    const base = { body: 'Verbatim words.', source: 'upload', session_id: session.id };
    expect(
      (await call('POST', `/patients/${chart.id}/sessions/transcripts`, { ...base, retention_mode: 'until_signed' }))
        .statusCode,
    ).toBe(201);
    expect(
      (
        await call('POST', `/patients/${chart.id}/sessions/transcripts`, { ...base, retention_mode: 'retained' })
      ).json(),
    ).toEqual({
      error: 'Add a reason before retaining a verbatim transcript.',
    });
    await call('POST', `/patients/${chart.id}/sessions/transcripts`, {
      ...base,
      retention_mode: 'retained',
      retention_reason: 'Supervision review',
    });
    await call('POST', `/patients/${chart.id}/sessions/transcripts`, {
      ...base,
      session_id: other.id,
      retention_mode: 'until_signed',
    });
    const list = async (query = `?session_id=${session.id}`) =>
      (await call('GET', `/patients/${chart.id}/sessions/transcripts${query}`)).json().transcripts as Record<
        string,
        unknown
      >[];
    expect(await list()).toHaveLength(2);
    expect(await list('')).toHaveLength(3);

    const signedAt = new Date().toISOString();
    app.db.prepare('UPDATE patient_sessions SET signed_at = ? WHERE id = ?').run(signedAt, session.id);
    const [retained, signed] = await list();
    expect(retained).toMatchObject({ retention_mode: 'retained', body: 'Verbatim words.', deleted_at: null });
    // The words are gone from the database itself, not only from the answer.
    expect(signed).toMatchObject({ retention_mode: 'until_signed', body: null, deleted_at: signedAt });
    expect(app.db.prepare('SELECT body FROM scribe_transcripts WHERE id = ?').pluck().get(signed!.id)).toBe('');
    // The other note is not signed: its transcript keeps its words.
    expect((await list(`?session_id=${other.id}`))[0]).toMatchObject({ body: 'Verbatim words.', deleted_at: null });
  });

  it('deletes a transcript by hand as a dated record, once', async () => {
    const chart = makePatient(app.db, me);
    const session = (
      await call('POST', `/patients/${chart.id}/sessions`, { note_format: 'SOAP', subjective: 'x' })
    ).json();
    const saved = (
      await call('POST', `/patients/${chart.id}/sessions/transcripts`, {
        body: 'Verbatim words.',
        source: 'live',
        session_id: session.id,
        retention_mode: 'retained',
        retention_reason: 'Court request',
      })
    ).json();
    const first = await call('DELETE', `/patients/${chart.id}/sessions/transcripts/${saved.id}`);
    expect(first.statusCode).toBe(200);
    const deletedAt = first.json().deleted_at as string;
    expect(Date.parse(deletedAt)).not.toBeNaN();
    expect((await call('DELETE', `/patients/${chart.id}/sessions/transcripts/${saved.id}`)).json()).toEqual({
      deleted_at: deletedAt,
    });
    const [row] = (await call('GET', `/patients/${chart.id}/sessions/transcripts?session_id=${session.id}`)).json()
      .transcripts;
    expect(row).toMatchObject({ body: null, deleted_at: deletedAt, retention_reason: 'Court request' });
    expect((await call('DELETE', `/patients/${chart.id}/sessions/transcripts/99999`)).statusCode).toBe(404);
  });

  it('seeds the demo notes drafted from recordings with their transcripts, as each retention choice leaves them', async () => {
    const demo = buildServer(testConfig({ demo: true }));
    try {
      const licensed = demo.db
        .prepare("SELECT id FROM therapists WHERE email = 'licensed@demo.nuvo.test'")
        .pluck()
        .get() as number;
      const rows = demo.db
        .prepare(
          `SELECT t.source, t.retention_mode, t.body, t.deleted_at, s.note_format, s.signed_at,
                  json_extract(s.fields, '$.subjective') AS opening
             FROM scribe_transcripts t JOIN patient_sessions s ON s.id = t.session_id WHERE t.therapist_id = ? ORDER BY s.note_format`,
        )
        .all(licensed) as Record<string, string | null>[];
      expect(rows.map((row) => [row.note_format, row.source, row.retention_mode])).toEqual([
        ['DMH_SIR', 'upload', 'retained'],
        ['GIRP', 'dictate', 'until_signed'],
        ['SOAP', 'live', 'until_signed'],
      ]);
      // Each beside the note it was drafted from.
      expect(rows.map((row) => row.opening!.slice(0, 30))).toEqual([
        'Client presented tearful after',
        'Reduce drinking to no more tha',
        'Client reports sleeping about ',
      ]);
      const [retained, signed, draft] = rows;
      expect(retained).toMatchObject({ deleted_at: null, body: expect.stringContaining('I do not have a plan.') });
      expect(signed).toMatchObject({ body: '', deleted_at: signed!.signed_at });
      expect(draft).toMatchObject({
        signed_at: null,
        deleted_at: null,
        body: expect.stringContaining('4-7-8 breathing'),
      });
    } finally {
      await demo.close();
    }
  });
});

describe('recording consent', () => {
  it('is off until confirmed, and only true or false is taken', async () => {
    const chart = makePatient(app.db, me);
    expect((await call('GET', `/patients/${chart.id}/recording-consent`)).json()).toEqual({ consent: false });
    expect((await call('POST', `/patients/${chart.id}/recording-consent`, { consent: 'yes' })).statusCode).toBe(400);
    await call('POST', `/patients/${chart.id}/recording-consent`, { consent: true });
    expect((await call('GET', `/patients/${chart.id}/recording-consent`)).json()).toEqual({ consent: true });
  });
});
