import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startFakeModelServer } from '../ai/testing.js';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, makePatient, makeSession, testConfig } from '../testing.js';
import { testRecording } from '../shared/speech.js';
import { convertSections, dictatedSections, ruleChecks, type RuleInput } from './noteAids.js';
import { addPhrase } from './phrases.js';

const GOOD_NOTE =
  'Client reports sleeping 6 hours and two panic episodes this week. Practised CBT thought records and breathing skills. ' +
  'Denies SI or HI; safety plan reviewed. Anxiety improving, GAD-7 = 9. Next session in 1 week; continue the sleep diary at home every night.';

const base: RuleInput = {
  noteText: GOOD_NOTE,
  noteFormat: 'DAP',
  sections: { subjective: 'x', assessment: 'y', plan: 'z' },
  cpt: '90834',
  diagnoses: 'F41.1',
  durationMinutes: 45,
};

describe('note rule checks', () => {
  it.each<[string, Partial<RuleInput>, string, string]>([
    ['a complete note passes its sections', {}, 'sections', 'pass'],
    [
      'an empty plan fails, naming it',
      { sections: { subjective: 'x', assessment: 'y', plan: ' ' } },
      'sections',
      'fail',
    ],
    [
      'no word of risk fails',
      { noteText: 'Client talked about work. CBT skills. Next session in 1 week.' },
      'risk_statement',
      'fail',
    ],
    [
      'risk language without a safety response warns',
      { noteText: 'Client said she wants to die. CBT. Next week.' },
      'risk_response',
      'warn',
    ],
    ['90837 for 45 minutes fails', { cpt: '90837' }, 'cpt', 'fail'],
    ['90834 at its upper edge (52) passes', { durationMinutes: 52 }, 'cpt', 'pass'],
    ['90834 at 53 minutes fails', { durationMinutes: 53 }, 'cpt', 'fail'],
    ['no CPT warns', { cpt: '' }, 'cpt', 'warn'],
    ['no diagnosis fails', { diagnoses: '' }, 'diagnosis', 'fail'],
    ['a diagnosis in words only warns', { diagnoses: 'anxiety' }, 'diagnosis', 'warn'],
  ])('%s', (_name, change, id, severity) => {
    const check = ruleChecks({ ...base, ...change }).find((c) => c.id === id);
    expect(check?.severity).toBe(severity);
  });

  it('names the empty sections in the detail', () => {
    const check = ruleChecks({
      ...base,
      noteFormat: 'SOAP',
      sections: { subjective: 'a', objective: '', assessment: 'b', plan: '' },
    });
    expect(check.find((c) => c.id === 'sections')?.detail).toBe('Objective, Plan have no text.');
  });
});

describe('format conversion without a model', () => {
  it.each<[string, string, Record<string, string>, string, string, Record<string, string>]>([
    [
      'SOAP to DAP joins what was reported and observed as data',
      'SOAP',
      { subjective: 'Slept 5 hours.', objective: 'Tearful.', assessment: 'Low mood.', plan: 'Walks.' },
      'DAP',
      'standard',
      { subjective: 'Slept 5 hours.\n\nTearful.', assessment: 'Low mood.', plan: 'Walks.' },
    ],
    [
      'SOAP to DMH SIR moves risk sentences into their own section and keeps the rest',
      'SOAP',
      {
        subjective: 'Grieving.',
        objective: 'Grief work.',
        assessment: 'Mood 4/10. Denies SI; safety plan current.',
        plan: 'Call Friday.',
      },
      'DMH_SIR',
      'standard',
      {
        situation: 'Grieving.',
        interventions: 'Grief work.',
        response: 'Mood 4/10.',
        risk_safety: 'Denies SI; safety plan current.',
        functioning_medical_necessity: '',
        plan_homework: 'Call Friday.',
      },
    ],
    [
      'DMH SIR to SOAP keeps risk and functioning in the assessment',
      'DMH_SIR',
      {
        situation: 'S.',
        interventions: 'I.',
        response: 'Calmer.',
        risk_safety: 'No SI.',
        functioning_medical_necessity: 'Missed 2 workdays.',
        plan_homework: 'P.',
      },
      'SOAP',
      'standard',
      { subjective: 'S.', objective: 'I.', assessment: 'Calmer.\n\nNo SI.\n\nMissed 2 workdays.', plan: 'P.' },
    ],
    [
      'concise keeps two sentences a paragraph, numbers intact',
      'BIRP',
      { subjective: 'One 1. Two 2. Three 3.', objective: '', assessment: '', plan: 'Dose 50 mg. Next 12/18. Extra.' },
      'GIRP',
      'concise',
      { goals: 'One 1. Two 2.', intervention: '', response: '', plan: 'Dose 50 mg. Next 12/18.' },
    ],
  ])('%s', (_name, from, sections, to, verbosity, expected) => {
    expect(convertSections(from as never, sections, to as never, verbosity as never)).toEqual(expected);
  });
});

describe('dictation without a speech model', () => {
  it('sorts a recap into sections sentence by sentence, keeping every sentence once', () => {
    const recap =
      'Client reported sleeping better this week. We practiced paced breathing for ten minutes. ' +
      'Client rated anxiety at four out of ten. Client denied thoughts of self-harm. Plan: continue the sleep log and meet again next Tuesday.';
    expect(dictatedSections(recap)).toEqual({
      subjective: 'Client reported sleeping better this week.',
      objective: 'We practiced paced breathing for ten minutes.',
      assessment: 'Client rated anxiety at four out of ten. Client denied thoughts of self-harm.',
      plan: 'continue the sleep log and meet again next Tuesday.',
    });
  });
});

function multipart(audio: Buffer, fields: Record<string, string>) {
  const boundary = '----nuvo-dictation';
  const parts: Buffer[] = Object.entries(fields).map(([name, value]) =>
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`),
  );
  parts.push(
    Buffer.from(
      `--${boundary}\r\nContent-Disposition: form-data; name="audio"; filename="dictation.webm"\r\nContent-Type: audio/webm\r\n\r\n`,
    ),
    audio,
    Buffer.from(`\r\n--${boundary}--\r\n`),
  );
  return { payload: Buffer.concat(parts), contentType: `multipart/form-data; boundary=${boundary}` };
}

describe('aid routes', () => {
  let app: FastifyInstance;
  let me: number;
  let headers: Record<string, string>;
  beforeEach(() => {
    app = buildServer(testConfig());
    me = makeClinician(app.db);
    headers = bearerOf(app, me);
  });
  afterEach(() => app.close());
  const call = (method: 'GET' | 'POST', url: string, payload?: object, as = headers) =>
    app.inject({ method, url: `/api${url}`, headers: as, ...(payload ? { payload } : {}) });

  it('transcribes a known recording into sections, says no speakers were separated, and refuses audio it cannot hear', async () => {
    const known = multipart(testRecording(), { diarize: 'true', caseType: 'couple' });
    const answer = await app.inject({
      method: 'POST',
      url: '/api/ai/dictate-session',
      headers: { ...headers, 'content-type': known.contentType },
      payload: known.payload,
    });
    expect(answer.json()).toMatchObject({ diarization: { attempted: true, enabled: false } });
    expect(answer.json().sections.plan).toContain('meet again next Tuesday');
    const unknown = multipart(Buffer.from('not speech'), {});
    const refused = await app.inject({
      method: 'POST',
      url: '/api/ai/dictate-session',
      headers: { ...headers, 'content-type': unknown.contentType },
      payload: unknown.payload,
    });
    expect(refused.statusCode).toBe(503);
    expect(refused.json().error).toBe('No speech service configured. Type or paste the session notes instead.');
  });

  it('lists the clinician’s own phrases first, replacing a starter phrase with the same trigger, and no one else’s', async () => {
    addPhrase(app.db, me, { trigger: 'denysi', title: 'Mine', body: 'My wording.' });
    const other = makeClinician(app.db);
    addPhrase(app.db, other, { trigger: 'secret', title: 'Other', body: 'Not yours.' });
    const phrases = (await call('GET', '/smart-phrases')).json() as { trigger: string; title: string }[];
    expect(phrases[0]).toEqual({ trigger: 'denysi', title: 'Mine', body: 'My wording.' });
    expect(phrases.filter((p) => p.trigger === 'denysi')).toHaveLength(1);
    expect(phrases.some((p) => p.trigger === 'secret')).toBe(false);
  });

  it('checks an editor note by rules, and compares with a source only when one is given', async () => {
    const body = {
      noteText: GOOD_NOTE,
      noteFormat: 'DAP',
      sections: { subjective: GOOD_NOTE, assessment: '', plan: 'x' },
      cpt: '90837',
      durationMinutes: 45,
      diagnoses: 'F41.1',
      sourceText: '',
      sourceType: '',
    };
    const answer = (await call('POST', '/ai/note-check', body)).json();
    expect(answer.checks.map((c: { id: string }) => c.id)).not.toContain('source_s1');
    expect(answer.checks.find((c: { id: string }) => c.id === 'cpt').severity).toBe('fail');
    expect(answer.fail_count).toBe(2);
    expect(answer.grounding.source_provided).toBe(false);
    const sourced = (
      await call('POST', '/ai/note-check', { ...body, sourceText: GOOD_NOTE, sourceType: 'Workspace session source' })
    ).json();
    expect(sourced.grounding.provenance).toEqual({ type: 'Workspace session source' });
    expect(sourced.checks.some((c: { id: string }) => c.id.startsWith('source_'))).toBe(true);
  });

  it('converts the text on screen, or the stored note, and refuses an empty one or a stranger’s', async () => {
    const chart = makePatient(app.db, me);
    const sections = { subjective: 'Data.', objective: 'Seen.', assessment: 'A.', plan: 'P.' };
    const onScreen = await call('POST', '/ai/convert-note', {
      sourceFormat: 'SOAP',
      sections,
      targetFormat: 'BIRP',
      verbosity: 'standard',
    });
    expect(onScreen.json().converted).toEqual(sections);
    const stored = makeSession(app.db, chart.id, {
      fields: { note_format: 'DAP', subjective: 'D.', assessment: 'A.', plan: 'P.' },
    });
    const fromStore = await call('POST', '/ai/convert-note', {
      sessionId: stored,
      targetFormat: 'GIRP',
      verbosity: 'detailed',
    });
    expect(fromStore.json().converted).toMatchObject({ goals: 'D.', response: 'A.', plan: 'P.' });
    const empty = await call('POST', '/ai/convert-note', {
      sourceFormat: 'SOAP',
      sections: { subjective: ' ' },
      targetFormat: 'DAP',
    });
    expect(empty.json()).toEqual({ error: 'There is no note text to convert.' });
    const stranger = bearerOf(app, makeClinician(app.db));
    expect(
      (await call('POST', '/ai/convert-note', { sessionId: stored, targetFormat: 'GIRP' }, stranger)).statusCode,
    ).toBe(404);
    const badFormat = await call('POST', '/ai/convert-note', { sourceFormat: 'SOAP', sections, targetFormat: 'XYZ' });
    expect(badFormat.statusCode).toBe(400);
  });

  it('streams an analysis built from the note, marking an unstated risk screen as not assessed', async () => {
    const answer = await call('POST', '/ai/analyze-notes', {
      noteFormat: 'SOAP',
      subjective: 'Client anxious about work, worrying most evenings.',
      objective: '',
      assessment: '',
      plan: 'Worry time daily.',
    });
    const text = answer.body
      .split('\n')
      .filter((line) => line.startsWith('data: {'))
      .map((line) => (JSON.parse(line.slice(6)) as { text?: string }).text ?? '')
      .join('');
    expect(text).toContain('F41.1');
    expect(text).toContain('Not assessed: the note does not state a risk screen.');
    expect(answer.body.trim().endsWith('data: [DONE]')).toBe(true);
  });
});

describe('with a model configured', () => {
  it('takes the model’s conversion under the target’s keys and adds its remarks to the rule checks as warnings at most', async () => {
    const fake = await startFakeModelServer();
    const app = buildServer(testConfig({ aiEndpoint: fake.url }));
    try {
      const me = makeClinician(app.db);
      const headers = bearerOf(app, me);
      fake.scenario = {
        kind: 'complete',
        content: JSON.stringify({ subjective: 'B', objective: 'I', assessment: 'R', plan: 'P', extra: 'x' }),
      };
      const converted = await app.inject({
        method: 'POST',
        url: '/api/ai/convert-note',
        headers,
        payload: { sourceFormat: 'SOAP', sections: { subjective: 's' }, targetFormat: 'BIRP' },
      });
      expect(converted.json().converted).toEqual({ subjective: 'B', objective: 'I', assessment: 'R', plan: 'P' });
      fake.scenario = {
        kind: 'complete',
        content: JSON.stringify({ checks: [{ severity: 'fail', title: 'Vague goals', detail: 'd' }] }),
      };
      const checked = await app.inject({
        method: 'POST',
        url: '/api/ai/note-check',
        headers,
        payload: {
          noteText: GOOD_NOTE,
          noteFormat: 'DAP',
          sections: {},
          cpt: '90834',
          durationMinutes: 45,
          diagnoses: 'F41.1',
        },
      });
      expect(checked.json().checks.find((c: { id: string }) => c.id === 'ai1')).toMatchObject({
        severity: 'warn',
        title: 'Vague goals',
      });
    } finally {
      await app.close();
      await fake.close();
    }
  });
});
