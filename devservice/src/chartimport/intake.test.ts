import { readFileSync } from 'node:fs';
import { TextReader, Uint8ArrayWriter, ZipWriter } from '@zip.js/zip.js';
import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, testConfig } from '../testing.js';
import { readIntakeExtras } from './intake.js';

const FORM = readFileSync(new URL('./fixtures/intake-form.txt', import.meta.url), 'utf8');

let app: FastifyInstance;
let lena: Record<string, string>;

beforeEach(async () => {
  app = buildServer(testConfig({ demo: true }));
  lena = await bearerFor(app, 'licensed@demo.nuvo.test');
});
afterEach(() => app.close());

const upload = (name: string, type: string, content: string | Uint8Array) => {
  const boundary = 'intake-boundary';
  const head = `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${name}"\r\nContent-Type: ${type}\r\n\r\n`;
  return app.inject({
    method: 'POST',
    url: '/api/ai/intake-import',
    headers: { ...lena, 'content-type': `multipart/form-data; boundary=${boundary}` },
    payload: Buffer.concat([Buffer.from(head), Buffer.from(content), Buffer.from(`\r\n--${boundary}--\r\n`)]),
  });
};

/** A minimal Word document: one paragraph per line. */
async function docx(lines: string[]): Promise<Uint8Array> {
  const body = lines.map((line) => `<w:p><w:r><w:t xml:space="preserve">${line}</w:t></w:r></w:p>`).join('');
  const writer = new ZipWriter(new Uint8ArrayWriter());
  await writer.add(
    'word/document.xml',
    new TextReader(
      `<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>${body}</w:body></w:document>`,
    ),
  );
  return writer.close();
}

describe('importing an intake document', () => {
  it('fills what a text intake form states and leaves the rest empty', async () => {
    const answer = await upload('intake-form.txt', 'text/plain', FORM);
    expect(answer.statusCode).toBe(200);
    const body = answer.json();
    expect(body.fileName).toBe('intake-form.txt');
    expect(body.extractedText).toBe(FORM);
    expect(body.fields).toMatchObject({
      firstName: 'Jordan',
      lastName: 'Rivera',
      gender: 'Nonbinary',
      phone: '(503) 555-0142',
      email: 'jordan.rivera@example.org',
      referralSource: 'my primary care physician',
      livingSituation: 'roommates in a shared apartment',
      presentingProblem: 'Panic attacks at work since March and trouble falling asleep.',
      treatmentGoal: 'Ride the train to work without leaving early.',
      symptomChecklist: ['Anxiety', 'Sleep problems', 'Panic'],
      // The denial ticks nothing; the drinking it lists does.
      riskFlags: ['Substance misuse'],
      mseStructured: {
        appearance: 'Casually dressed',
        attitude: 'Cooperative',
        mood: 'Anxious',
        affect: 'Constricted',
        insight: 'Fair',
      },
    });
    // "not assessed today" settles nothing, so the domain stays unset rather than normal.
    expect(body.fields.mseStructured.thoughtContent).toBeUndefined();
    expect(body.fields.caseType).toBeUndefined();
    expect(body.fields.presentingProblem).not.toMatch(/Mood/);
  });

  it('reads a Word document made of paragraphs', async () => {
    const bytes = await docx([
      'Client name: Maya Chen',
      'Presenting problem: Grief after her father died.',
      'Mood: low',
    ]);
    const body = (await upload('intake.docx', 'application/octet-stream', bytes)).json();
    expect(body.fields).toMatchObject({
      firstName: 'Maya',
      lastName: 'Chen',
      presentingProblem: 'Grief after her father died.',
      mseStructured: { mood: 'Depressed' },
    });
    expect(body.extractedText).toContain('Grief after her father died.');
  });

  it.each([
    ['empty.txt', 'text/plain', '   ', 400, 'That document has no text to read.'],
    ['IMG_2.heic', 'image/heic', Buffer.from('\0\0\0\x1cftypheic'), 415, /^That photo is not a JPEG, PNG or WebP/],
    ['broken.pdf', 'application/pdf', '%PDF-1.7 not really', 400, /^This PDF could not be opened/],
    [
      'notes.zip',
      'application/zip',
      Buffer.from([0x50, 0x4b, 0x03, 0x04, 1, 2]),
      400,
      /^This Word document could not be opened/,
    ],
    [
      'program.exe',
      'application/octet-stream',
      Buffer.from([0x4d, 0x5a, 0x90, 0, 3, 0, 0, 0]),
      415,
      /^Use a PDF, Word/,
    ],
  ])('refuses %s with a sentence', async (name, type, content, status, error) => {
    const answer = await upload(name, type, content);
    expect(answer.statusCode).toBe(status);
    expect(answer.json().error).toMatch(error);
  });

  it('refuses a file over the size limit with a sentence', async () => {
    const answer = await upload('huge.txt', 'text/plain', Buffer.alloc(21 * 1024 * 1024, 'a'));
    expect(answer.statusCode).toBe(413);
    expect(answer.json().error).toBe('That file is larger than 20 MB. Choose a smaller file or split it.');
  });
});

describe('the intake reader', () => {
  it.each([
    ['DOB: 1991-03-14', '2026-03-13', '30-39'],
    ['DOB: 1991-03-14', '2026-03-14', '30-39'],
    ['Date of birth: 06/01/2012', '2026-05-31', '13-17'],
    ['DOB: unknown', '2026-01-01', undefined],
  ])('%s on %s gives the age range %s', (line, today, range) => {
    expect(readIntakeExtras(line, new Date(`${today}T12:00:00Z`)).ageRange).toBe(range);
  });

  it.each<[string, string, Partial<Record<string, string[]>>]>([
    [
      'labelled lines',
      'Reason for seeking therapy: grief after a death; stress at work\nProblem areas: legal, housing\nCoping strategies: walking and prayer',
      {
        reasonForTherapy: ['Grief or loss', 'Stress at work or school'],
        problemTypes: ['Legal', 'Housing or money'],
        copingSkills: ['Exercise', 'Faith or spirituality'],
      },
    ],
    [
      'ticked boxes under their heading',
      'Reason for therapy\n[x] Relationship problems\n[ ] Trauma\nWhat helps:\n☑ Journaling\n☑ Time in nature',
      {
        reasonForTherapy: ['Relationship problems'],
        copingSkills: ['Journaling', 'Time outdoors'],
        symptomChecklist: [],
      },
    ],
    [
      'a denial, which ticks nothing',
      'Coping skills: none\nReason for therapy: not trauma related',
      { copingSkills: [], reasonForTherapy: [] },
    ],
    [
      'ticked boxes with no checklist heading, read as symptoms and risks',
      'Client Overview\n[x] Anxiety\n[x] Drinking most nights',
      { symptomChecklist: ['Anxiety'], riskFlags: ['Substance misuse'], reasonForTherapy: [], copingSkills: [] },
    ],
    [
      'ticked boxes after unticked ones, still under their heading',
      'Reason for therapy\n[ ] Trauma\n[x] Grief or loss\n☐ Low mood\n( ) Legal\n[x] Stress at work',
      { reasonForTherapy: ['Grief or loss', 'Stress at work or school'], symptomChecklist: [] },
    ],
    [
      'a risk ticked or listed under another checklist, which still raises the flag',
      'Symptoms\n[x] Trouble sleeping\n[x] Thoughts of suicide\nReason for therapy: drug use, stress at work\nWhat helps:\n[x] Cutting back on caffeine',
      {
        symptomChecklist: ['Sleep problems'],
        riskFlags: ['Suicidal thoughts', 'Substance misuse'],
        reasonForTherapy: ['Stress at work or school'],
      },
    ],
  ])('reads checklists from %s', (_, text, expected) => {
    expect(readIntakeExtras(text, new Date('2026-12-13T12:00:00Z'))).toMatchObject(expected);
  });
});
