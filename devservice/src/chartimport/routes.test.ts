import { readFileSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { testRecording } from '../shared/speech.js';
import { bearerFor, pngClaiming, testConfig } from '../testing.js';
import { PHOTO_NO_TEXT, PHOTO_TOO_LARGE, PHOTO_UNREADABLE } from '../shared/ocr.js';

let app: FastifyInstance;
let lena: Record<string, string>;
let amir: Record<string, string>;

const post = (headers: Record<string, string>, url: string, payload: object) =>
  app.inject({ method: 'POST', url: `/api${url}`, headers, payload });

const INTAKE = `Client name: [NAME]
Referred by: school counsellor.
Presenting problem: panic attacks on the bus and missed classes since September.
[NAME] is a 19-year-old woman who lives with her mother and younger brother.
Previously treated for anxiety in 2021; no hospitalizations.
Currently prescribed escitalopram 10 mg daily.
Denies suicidal ideation, intent or plan. No history of self-harm.
Uses cannabis most weekends to sleep.
GAD-7: 15 (2025-01-14). PHQ-9 score 9/27. PHQ-9 item 9: 0. MoCA 28
Goal: ride the bus to campus without leaving early.`;

beforeEach(async () => {
  app = buildServer(testConfig({ demo: true }));
  lena = await bearerFor(app, 'licensed@demo.nuvo.test');
  amir = await bearerFor(app, 'associate@demo.nuvo.test');
});
afterEach(() => app.close());

describe('the import calls', () => {
  it('structures pasted text, keeping placeholders and the text it read', async () => {
    const answer = await post(lena, '/ai/intake-paste', { text: INTAKE, sourceName: 'pasted from EHR' });
    expect(answer.statusCode).toBe(200);
    const draft = answer.json();
    expect(draft.fields).toMatchObject({
      displayName: '[NAME]',
      ageRange: '18-25',
      gender: 'Female',
      referralSource: 'school counsellor.',
      medications: 'Currently prescribed escitalopram 10 mg daily.',
      riskScreening: 'Denies suicidal ideation, intent or plan. No history of self-harm.',
      substanceUse: 'Uses cannabis most weekends to sleep.',
    });
    expect(draft.fields.firstName).toBeUndefined();
    expect(draft.draftSections.presentingConcerns).toBe('panic attacks on the bus and missed classes since September.');
    expect(draft.assessments.map((a: Record<string, unknown>) => [a.instrument, a.total_score, a.supported])).toEqual([
      ['GAD-7', 15, true],
      ['PHQ-9', 9, true],
      ['MoCA', 28, false],
    ]);
    expect(draft).toMatchObject({ extractedText: INTAKE, sourceName: 'pasted from EHR' });
  });

  it('analyses documents one by one and combines them into one draft', async () => {
    const first = (await post(lena, '/ai/intake-analyze', { name: 'intake.pdf', text: INTAKE })).json();
    expect(first).toMatchObject({ doc_type: 'intake', client_name_hint: '[NAME]' });
    expect(first.facts).toContain('Medications: Currently prescribed escitalopram 10 mg daily.');
    const combined = (
      await post(lena, '/ai/intake-aggregate', {
        analyses: [{ name: 'intake.pdf', ...first }],
        documents: [
          {
            name: 'log.txt',
            text: 'Phone: [PHONE]\nPhone: 555-0100\nGAD-7: 15 (2025-01-14)\nHas asthma, uses an inhaler.',
          },
        ],
      })
    ).json();
    // One value for one-value fields; a score found twice is listed once.
    expect(combined.fields).toMatchObject({ phone: '[PHONE]', medicalHistory: 'Has asthma, uses an inhaler.' });
    expect(combined.assessments.filter((a: { instrument: string }) => a.instrument === 'GAD-7')).toHaveLength(1);
    expect(combined.extractedText).toMatch(/^===== intake\.pdf =====\n[\s\S]*\n\n===== log\.txt =====\nPhone/);
  });

  const upload = (url: string, name: string, type: string, content: string | Buffer) => {
    const boundary = 'x-boundary';
    const head = `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${name}"\r\nContent-Type: ${type}\r\n\r\n`;
    return app.inject({
      method: 'POST',
      url: `/api${url}`,
      headers: { ...lena, 'content-type': `multipart/form-data; boundary=${boundary}` },
      payload: Buffer.concat([Buffer.from(head), Buffer.from(content), Buffer.from(`\r\n--${boundary}--\r\n`)]),
    });
  };

  it('reads a plain text file', async () => {
    expect((await upload('/ai/intake-extract', 'note.txt', 'text/plain', 'GAD-7: 12')).json()).toEqual({
      text: 'GAD-7: 12',
      chars: 9,
    });
  });

  describe('photos', () => {
    const fixture = (name: string) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url));

    it('reads the words on a photographed page, also into intake checklists', async () => {
      const read = (await upload('/ai/intake-extract', 'page.png', 'image/png', fixture('intake-photo.png'))).json();
      expect(read.text).toMatch(/Reason for therapy: anxiety/);
      expect(read.text).toMatch(/Coping skills: journaling/);
      expect(read.chars).toBe(read.text.length);
      const imported = (await upload('/ai/intake-import', 'page.png', 'image/png', fixture('intake-photo.png'))).json();
      expect(imported.extractedText).toMatch(/Reason for therapy/);
      expect(imported.fields.reasonForTherapy).toEqual(['Anxiety or worry']);
      expect(imported.fields.copingSkills).toEqual(['Journaling']);
    });

    it.each<[string, string, Buffer, number, string | RegExp]>([
      ['a blank page', 'blank.png', fixture('blank-photo.png'), 422, PHOTO_NO_TEXT],
      ['a picture over 50 megapixels', 'huge.png', pngClaiming(8000, 7000), 413, PHOTO_TOO_LARGE],
      ['one side too long', 'strip.png', pngClaiming(20_000, 100), 413, PHOTO_TOO_LARGE],
      [
        'a JPEG cut off after its first bytes',
        'page.jpg',
        Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16]),
        422,
        PHOTO_UNREADABLE,
      ],
    ])('refuses %s with a sentence', async (_, name, bytes, status, sentence) => {
      for (const url of ['/ai/intake-extract', '/ai/intake-import']) {
        const answer = await upload(url, name, name.endsWith('.jpg') ? 'image/jpeg' : 'image/png', bytes);
        expect(answer.statusCode).toBe(status);
        expect(answer.json().error).toMatch(sentence);
      }
    });
  });

  it('drafts a chart straight from one file, and from a recording it knows the words of', async () => {
    const draft = (await upload('/ai/intake-import', 'intake.txt', 'text/plain', INTAKE)).json();
    expect(draft.fields).toMatchObject({
      ageRange: '18-25',
      medications: 'Currently prescribed escitalopram 10 mg daily.',
    });
    expect(draft.draftSections.presentingConcerns).toBe('panic attacks on the bus and missed classes since September.');
    expect(draft.sourceName).toBe('intake.txt');

    const heard = (await upload('/ai/audio-import', 'recap.wav', 'audio/wav', testRecording())).json();
    expect(heard.transcript).toMatch(/^Client reported sleeping better/);
    expect(heard.fields.riskScreening).toBeDefined();
  });

  it.each([
    [
      '/ai/intake-import',
      'IMG_1.heic',
      'image/heic',
      Buffer.from('\0\0\0\x1cftypheic'),
      415,
      /^That photo is not a JPEG, PNG or WebP/,
    ],
    [
      '/ai/intake-extract',
      'packet.pdf',
      'application/pdf',
      '%PDF-1.7',
      422,
      /^PDF and Word files are read on your device/,
    ],
    ['/ai/intake-import', 'empty.txt', 'text/plain', '  ', 400, /^That document has no text to read/],
    ['/ai/audio-import', 'other.m4a', 'audio/mp4', 'not a known recording', 503, /^No speech service configured/],
  ])('%s refuses %s with a sentence', async (url, name, type, content, status, error) => {
    const answer = await upload(url, name, type, content);
    expect(answer.statusCode).toBe(status);
    expect(answer.json().error).toMatch(error);
  });

  it.each([
    ['/ai/intake-paste', { text: 'too short to read' }, 'Paste a bit more text so Nuvo has something to read.'],
    ['/ai/intake-paste', { text: 42 }, '"text" must be text.'],
    ['/ai/intake-analyze', { name: 'a.txt', text: '   ' }, 'That document has no text to analyse.'],
    ['/ai/intake-aggregate', { analyses: [], documents: [] }, 'Add at least one document to combine.'],
    ['/ai/intake-aggregate', { analyses: 'all of them' }, '"analyses" must be a list.'],
    ['/ai/intake-review-chat', { question: '' }, 'Type a question or a correction first.'],
    ['/ai/intake-review-chat', { question: 'why?', draft: [] }, '"draft" must be an object.'],
  ])('%s refuses %j with a sentence', async (url, body, error) => {
    const answer = await post(lena, url, body);
    expect(answer.statusCode).toBe(400);
    expect(answer.json()).toMatchObject({ error });
  });

  it('answers only a signed-in clinician', async () => {
    const answer = await app.inject({ method: 'POST', url: '/api/ai/intake-paste', payload: { text: INTAKE } });
    expect(answer.statusCode).toBe(401);
  });
});

describe('review chat', () => {
  const base = {
    chartName: 'J.R.',
    draft: { fields: { medications: 'escitalopram 10 mg' }, draftSections: { presentingConcerns: 'panic' } },
    assessments: [
      { instrument: 'GAD-7', template_type: 'gad-7', total_score: 15, administered_at: '2025-01-14' },
      { instrument: 'PHQ-9', template_type: 'phq-9', total_score: 9, administered_at: null },
    ],
    documents: [{ name: 'pasted text', doc_type: 'paste' }],
    facts: INTAKE,
    messages: [],
  };
  const ask = async (question: string) => (await post(lena, '/ai/intake-review-chat', { ...base, question })).json();

  it('applies corrections written as the clinician would', async () => {
    expect((await ask('Call the chart K.L.')).updates).toEqual({ chart_name: 'K.L.' });
    const meds = await ask('Medications: none currently');
    expect(meds.updates.fields).toEqual({ medications: 'none currently' });
    const dropped = await ask('Remove the PHQ-9');
    expect(dropped.updates.assessments.map((a: { instrument: string }) => a.instrument)).toEqual(['GAD-7']);
    const dated = await ask('PHQ-9 was 11 on 2025-02-03');
    expect(dated.updates.assessments.map((a: { total_score: number }) => a.total_score)).toEqual([15, 9, 11]);
    expect(dated.answer).toMatch(/^Updated the draft: assessments\./);
  });

  it('answers a question from the record and changes nothing', async () => {
    const answer = await ask('What does it say about cannabis?');
    expect(answer.updates).toEqual({});
    expect(answer.answer).toContain('Uses cannabis most weekends to sleep.');
    expect((await ask('Any pets at home?')).answer).toMatch(/^The documents do not say anything about that\./);
  });
});

describe('from draft to chart', () => {
  it('creates a chart and imports its scores; another clinician can neither update it nor add scores', async () => {
    const created = await post(lena, '/patients', {
      display_name: 'J.R.',
      client_type: 'individual',
      presenting_concerns: 'panic',
    });
    expect(created.statusCode).toBe(200);
    const id = created.json().id as number;
    const scores = {
      patient_id: id,
      assessments: [{ template_type: 'gad-7', total_score: 15, administered_at: '2025-01-14', notes: '' }],
    };
    expect((await post(lena, '/assessments/import', scores)).json()).toEqual({ imported: 1 });

    const foreignPut = await app.inject({
      method: 'PUT',
      url: `/api/patients/${id}`,
      headers: amir,
      payload: { medications: 'x' },
    });
    expect(foreignPut.statusCode).toBe(404);
    expect((await post(amir, '/assessments/import', scores)).statusCode).toBe(404);
    const chart = (await app.inject({ method: 'GET', url: `/api/patients/${id}`, headers: lena })).json();
    expect(chart.medications ?? null).toBeNull();
  });
});

describe('with a model endpoint', () => {
  let upstream: Server;
  let reply = '';
  beforeEach(async () => {
    upstream = createServer((_request, response) => {
      response.setHeader('content-type', 'application/json');
      response.end(JSON.stringify({ choices: [{ message: { role: 'assistant', content: reply } }] }));
    });
    await new Promise<void>((resolve) => upstream.listen(0, '127.0.0.1', resolve));
    await app.close();
    const { port } = upstream.address() as AddressInfo;
    app = buildServer(testConfig({ demo: true, aiEndpoint: `http://127.0.0.1:${port}` }));
    lena = await bearerFor(app, 'licensed@demo.nuvo.test');
  });
  afterEach(() => new Promise<void>((resolve) => upstream.close(() => resolve())));

  it("holds the model's draft to the library and keeps the caller's text", async () => {
    reply = JSON.stringify({
      fields: { displayName: '[NAME]', medications: 'escitalopram', invented: 'dropped' },
      assessments: [
        { instrument: 'GAD-7', total_score: 15, administered_at: '2025-01-14' },
        { instrument: 'PHQ-9', total_score: 40, administered_at: 'last week' },
      ],
      extractedText: 'not the text sent',
    });
    const draft = (await post(lena, '/ai/intake-paste', { text: INTAKE })).json();
    expect(draft.fields).toEqual({ displayName: '[NAME]', medications: 'escitalopram' });
    expect(draft.assessments).toEqual([
      expect.objectContaining({ template_type: 'gad-7', severity_label: 'Severe', supported: true }),
      expect.objectContaining({ template_type: 'phq-9', supported: false, administered_at: null }),
    ]);
    expect(draft.extractedText).toBe(INTAKE);
  });

  it('says so when the model answers something that is not a draft', async () => {
    reply = 'Sure! Here is the chart:';
    const answer = await post(lena, '/ai/intake-paste', { text: INTAKE });
    expect(answer.statusCode).toBe(502);
    expect(answer.json().error).toBe('The AI service sent an answer that could not be read.');
  });
});
