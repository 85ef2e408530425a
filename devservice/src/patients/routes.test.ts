import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { startFakeModelServer, type Scenario } from '../ai/testing.js';
import { AI_SENTENCES } from '../ai/provider.js';
import { buildServer } from '../server.js';
import { bearerFor, DESKTOP, testConfig } from '../testing.js';
import { CONCERNS, fittingConcern } from './seed.js';

let app: FastifyInstance;
let lena: Record<string, string>;
let amir: Record<string, string>;

type Method = 'GET' | 'POST' | 'PUT' | 'DELETE';
const call = (headers: Record<string, string>, method: Method, url: string, payload?: object) =>
  app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });

beforeEach(async () => {
  app = buildServer(testConfig({ demo: true }));
  lena = await bearerFor(app, 'licensed@demo.nuvo.test');
  amir = await bearerFor(app, 'associate@demo.nuvo.test');
});
afterEach(() => app.close());

describe('caseload', () => {
  it.each([
    [{ client_type: 'individual' }, 400, 'Enter a name or initials.'],
    [{ first_name: '   ', last_name: '' }, 400, 'Enter a name or initials.'],
    [{ client_type: 'couple', members: [] }, 400, "Enter this member's name or initials."],
    [{ client_type: 'family', members: ['Ana', ' '] }, 400, "Enter this member's name or initials."],
    [{ last_name: 'Okafor' }, 200, undefined],
    [{ display_name: 'R.T.' }, 200, undefined],
    [{ client_type: 'couple', members: ['Ana', 'Ben'] }, 200, undefined],
  ])('refuses a chart nobody can name, as the form does: %j', async (body, status, error) => {
    const answer = await call(lena, 'POST', '/patients', body);
    expect(answer.statusCode).toBe(status);
    if (error) expect(answer.json().error).toBe(error);
  });

  it('seeds the licensed clinician first, so their charts start at id 1', async () => {
    const rows = (await call(lena, 'GET', '/patients')).json() as { id: number }[];
    expect(rows.map((r) => r.id).slice(0, 6)).toEqual([1, 2, 3, 4, 5, 6]);
    expect(rows.length).toBeGreaterThan(25);
  });

  it('keeps each clinician to their own charts', async () => {
    for (const [method, url] of [
      ['GET', '/patients/1'],
      ['PUT', '/patients/1'],
      ['DELETE', '/patients/1'],
      ['GET', '/patients/1/sessions'],
      ['GET', '/patients/1/chart-header'],
    ] as const) {
      expect(
        (await call(amir, method, url, method === 'PUT' ? { notes: 'x' } : undefined)).statusCode,
        `${method} ${url}`,
      ).toBe(404);
    }
    expect((await call(amir, 'POST', '/ai/client-summary', { patientId: 1 })).statusCode).toBe(404);
    expect((await call(DESKTOP, 'GET', '/patients')).statusCode).toBe(401);
    expect((await call(lena, 'GET', '/patients/1')).json().status).toBe('active');
  });

  it('filters by status and searches names, codes and concerns', async () => {
    const names = async (query: string) =>
      ((await call(lena, 'GET', `/patients${query}`)).json() as { display_name: string }[]).map((r) => r.display_name);
    expect(await names('?status=archived')).toEqual(['Robin Hale', 'Quinn Archer']);
    expect(await names('')).not.toContain('Robin Hale');
    expect(await names('?include_archived=true')).toContain('Robin Hale');
    expect(await names('?search=garcia')).toEqual(['The Garcias']);
    expect(await names('?search=school%20refusal')).toEqual(['The Garcias']);
    expect(await names(`?search=${encodeURIComponent("'; DROP TABLE patients; --")}`)).toEqual([]);
  });

  it('creates a couple with linked member charts and archives, restores and batch-archives', async () => {
    const created = await call(lena, 'POST', '/patients/unit-case', {
      display_name: 'Pat and Sam',
      client_type: 'couple',
      case_type: 'couple',
      members: [
        { display_name: 'Pat', relationship_type: 'partner' },
        { display_name: 'Sam', relationship_type: 'partner' },
      ],
    });
    const unit = created.json().case as { id: number; client_id: string; members: string };
    expect(unit.client_id).toMatch(/^CPL-\d{3}$/);
    expect(JSON.parse(unit.members)).toEqual(['Pat', 'Sam']);
    const search = (await call(lena, 'GET', '/patients?search=Pat')).json() as { display_name: string }[];
    expect(search.map((r) => r.display_name).sort()).toEqual(['Pat', 'Pat and Sam']);

    expect((await call(lena, 'DELETE', `/patients/${unit.id}`)).statusCode).toBe(200);
    expect((await call(lena, 'GET', `/patients/${unit.id}`)).json().status).toBe('archived');
    expect((await call(lena, 'PUT', `/patients/${unit.id}`, { status: 'active' })).json().status).toBe('active');
    expect((await call(lena, 'DELETE', '/patients/batch', { ids: [unit.id, 2] })).json()).toEqual({ archived: 2 });
    // Another clinician's ids in a batch change nothing.
    expect((await call(amir, 'DELETE', '/patients/batch', { ids: [3] })).json()).toEqual({ archived: 0 });
  });

  it('refuses bad fields by name', async () => {
    const answer = await call(lena, 'POST', '/patients', { display_name: 'A', age: 130 });
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toBe('"age" must be a whole number from 0 to 120.');
  });
});

describe('permanent delete and retention', () => {
  const idOf = async (name: string) =>
    (
      (await call(lena, 'GET', '/patients?include_archived=true')).json() as { id: number; display_name: string }[]
    ).find((r) => r.display_name === name)!.id;

  it('erases sample and archived charts without signed notes', async () => {
    for (const name of ['Jamie Sample', 'Robin Hale']) {
      const id = await idOf(name);
      expect((await call(lena, 'DELETE', `/patients/${id}?permanent=true`)).statusCode).toBe(200);
      expect((await call(lena, 'GET', `/patients/${id}`)).statusCode).toBe(404);
    }
  });

  it('answers 423 with the retention facts for a chart with signed notes', async () => {
    const answer = await call(lena, 'DELETE', `/patients/${await idOf('Quinn Archer')}?permanent=true`);
    expect(answer.statusCode).toBe(423);
    expect(answer.json()).toMatchObject({ can_delete_created_in_error: false, signed_notes: 3, legal_hold: false });
    expect(answer.json().retention_until).toMatch(/^\d{4}-\d{2}-\d{2}$/);
  });

  it('lets an active chart without signed notes go only as created in error, with a reason', async () => {
    const created = (await call(lena, 'POST', '/patients', { display_name: 'Duplicate Import' })).json() as {
      id: number;
    };
    const first = await call(lena, 'DELETE', `/patients/${created.id}?permanent=true`);
    expect(first.statusCode).toBe(423);
    expect(first.json().can_delete_created_in_error).toBe(true);
    const url = `/patients/${created.id}?permanent=true&created_in_error=true`;
    expect((await call(lena, 'DELETE', url, {})).statusCode).toBe(400);
    expect((await call(lena, 'DELETE', url, { reason: 'Duplicate' })).statusCode).toBe(200);
  });
});

describe('chart', () => {
  it('streams an overview built from the stored chart in data: lines', async () => {
    const answer = await call(lena, 'POST', '/ai/client-summary', {
      patientId: 1,
      patient: { display_name: 'Someone else' },
    });
    expect(answer.headers['content-type']).toContain('text/event-stream');
    const lines = answer.body.split('\n').filter((line) => line.startsWith('data: '));
    const text = lines
      .map((line) => line.slice(6))
      .filter((rest) => rest !== '[DONE]')
      .map((rest) => (JSON.parse(rest) as { text: string }).text)
      .join('');
    const name = (await call(lena, 'GET', '/patients/1')).json().display_name as string;
    expect(text.startsWith(`${name} is in care for`)).toBe(true);
    expect(text).toContain('Local demo draft');
  });

  it.each<[string, Scenario, string, string | null]>([
    ['the model’s words', { kind: 'stream', parts: ['Calmer ', 'this month.'] }, 'Calmer this month.', null],
    [
      'a sentence when the model is not loaded',
      { kind: 'refuse', status: 503, message: 'The local model is not loaded yet.' },
      '',
      AI_SENTENCES.notReady,
    ],
    ['what came before a cut, then a sentence', { kind: 'cut', parts: ['Calmer ', 'x'] }, 'Calmer ', AI_SENTENCES.cut],
  ])('streams an overview from the AI endpoint: %s', async (_case, scenario, text, error) => {
    const fake = await startFakeModelServer();
    try {
      await app.close();
      app = buildServer(testConfig({ demo: true, aiEndpoint: fake.url, aiTimeoutMs: 10_000 }));
      lena = await bearerFor(app, 'licensed@demo.nuvo.test');
      fake.scenario = scenario;
      const answer = await call(lena, 'POST', '/ai/client-summary', {
        patientId: 1,
        patient: { display_name: 'Someone else' },
      });
      const events = answer.body
        .split('\n')
        .filter((line) => line.startsWith('data: ') && line !== 'data: [DONE]')
        .map((line) => JSON.parse(line.slice(6)) as { text?: string; error?: string });
      expect(events.map((event) => event.text ?? '').join('')).toBe(text);
      expect(events.at(-1)?.error ?? null).toBe(error);
      // The model reads the stored chart, never what the caller claimed it holds.
      const name = (await call(lena, 'GET', '/patients/1')).json().display_name as string;
      const prompt = JSON.stringify(fake.requests[0]?.body.messages);
      expect(prompt).toContain(name);
      expect(prompt).not.toContain('Someone else');
    } finally {
      await fake.close();
    }
  });

  it('keeps one sample case per clinician unless another is asked for', async () => {
    const sampleIds = async () =>
      ((await call(lena, 'GET', '/patients')).json() as { id: number; is_sample: boolean }[])
        .filter((r) => r.is_sample)
        .map((r) => r.id);
    const [seeded] = await sampleIds();
    for (let i = 0; i < 3; i += 1) {
      expect((await call(lena, 'POST', '/onboarding/sample-case')).json().patient.id).toBe(seeded);
    }
    const another = (await call(lena, 'POST', '/onboarding/sample-case', { another: true })).json().patient.id;
    expect(another).not.toBe(seeded);
    expect(await sampleIds()).toEqual(expect.arrayContaining([seeded, another]));
    expect((await sampleIds()).length).toBe(2);
  });

  it('lists a couple’s members with their own charts, and does not ask the couple for a birth date', async () => {
    const couple = ((await call(lena, 'GET', '/patients?search=Sarah%20and%20Alex')).json() as { id: number }[])[0]!;
    const members = (await call(lena, 'GET', `/patients/${couple.id}/members`)).json().members as {
      display_name: string;
      relationship_type: string;
      date_of_birth: string;
    }[];
    expect(members.map((m) => [m.display_name, m.relationship_type])).toEqual([
      ['Sarah', 'partner'],
      ['Alex', 'partner'],
    ]);
    expect(members.every((m) => /^\d{4}-\d{2}-\d{2}$/.test(m.date_of_birth))).toBe(true);
    expect((await call(lena, 'GET', `/patients/${couple.id}/chart-header`)).json().missing).not.toContain(
      'Date of birth',
    );
    expect((await call(amir, 'GET', `/patients/${couple.id}/members`)).statusCode).toBe(404);
  });

  it('reads an unscreened family as not assessed', async () => {
    const family = ((await call(lena, 'GET', '/patients?search=garcia')).json() as { id: number }[])[0]!;
    expect((await call(lena, 'GET', `/patients/${family.id}/chart-header`)).json().risk_level).toBeNull();
    expect((await call(lena, 'GET', `/patients/${family.id}/case-intelligence`)).json().status.risk_level).toBe(
      'not_assessed',
    );
  });

  it("heads the chart with the client's next open session and whether their portal is linked", async () => {
    const id = (await call(lena, 'POST', '/patients', { display_name: 'Noor Haddad', age: 31 })).json().id as number;
    const header = async () =>
      (await call(lena, 'GET', `/patients/${id}/chart-header`)).json() as {
        next_appointment: { when: string } | null;
        portal_linked: boolean;
      };
    expect(await header()).toMatchObject({ next_appointment: null, portal_linked: false });
    const book = async (start: string) =>
      (
        await call(lena, 'POST', '/agent/appointments', {
          patientId: id,
          scheduledStart: start,
          durationMinutes: 50,
          timeZone: 'UTC',
          force: true,
        })
      ).json().appointment.id as number;
    const hour = 3_600_000;
    const iso = (offset: number) => new Date(Math.floor(Date.now() / hour) * hour + offset).toISOString();
    await book(iso(-30 * 24 * hour));
    const cancelled = await book(iso(24 * hour));
    expect((await call(lena, 'DELETE', `/agent/appointments/${cancelled}`)).statusCode).toBe(200);
    expect((await header()).next_appointment).toBeNull();
    await book(iso(9 * 24 * hour));
    const soon = iso(2 * 24 * hour);
    await book(soon);
    expect(Date.parse((await header()).next_appointment?.when ?? '')).toBe(Date.parse(soon));

    const casey = ((await call(lena, 'GET', '/patients?search=Casey')).json() as { id: number }[])[0]!;
    expect((await call(lena, 'GET', `/patients/${casey.id}/chart-header`)).json().portal_linked).toBe(true);
  });

  it('promotes a sample case to a real one', async () => {
    const sample = (await call(lena, 'POST', '/onboarding/sample-case')).json().patient as { id: number };
    const promoted = (await call(lena, 'POST', `/patients/${sample.id}/promote-sample`)).json().patient;
    expect(promoted.is_sample).toBe(false);
    expect(promoted.client_id).toMatch(/^CLT-/);
  });
});

describe('latest measure', () => {
  const phq = (...values: number[]) =>
    Array.from({ length: 9 }, (_, i) => ({ questionId: `phq9_${i + 1}`, value: values[i] ?? 0 }));
  type Measure = { type: string; score: number; trend?: string } | null;
  const listed = async (id: number) =>
    ((await call(lena, 'GET', '/patients')).json() as { id: number; latest_measure: Measure }[]).find(
      (r) => r.id === id,
    )?.latest_measure;
  const header = async (id: number) =>
    (await call(lena, 'GET', `/patients/${id}/chart-header`)).json().latest_measure as Measure;

  it('comes from the administrations: none without one, then the newest score and its direction', async () => {
    const id = (await call(lena, 'POST', '/patients', { display_name: 'Noor Haddad', age: 31 })).json().id as number;
    expect(await listed(id)).toBeNull();
    expect(await header(id)).toBeNull();
    for (const responses of [phq(3, 3, 3, 3, 3), phq(2, 2, 2, 1, 1)]) {
      // Two answers in the same millisecond count as given together, where the first given wins.
      await new Promise((resolve) => setTimeout(resolve, 5));
      expect(
        (await call(lena, 'POST', '/assessments', { patient_id: id, template_type: 'phq-9', responses })).statusCode,
      ).toBe(200);
    }
    expect(await listed(id)).toMatchObject({ type: 'phq-9', score: 8, trend: 'down' });
    expect(await header(id)).toMatchObject({ name: 'PHQ-9', score: 8, trend: 'down' });
  });

  it('agrees with each demo client’s measure history', async () => {
    const rows = (await call(lena, 'GET', '/patients')).json() as { id: number; latest_measure: Measure }[];
    let measured = 0;
    for (const row of rows) {
      // Newest first; of several given at one time, the first given is the last of them here.
      const history = (await call(lena, 'GET', `/assessments/client/${row.id}`)).json() as {
        total_score: number;
        administered_at: string;
      }[];
      const latest = history.filter((record) => record.administered_at === history[0]?.administered_at).at(-1);
      const expected = latest?.total_score ?? null;
      expect(row.latest_measure?.score ?? null, `caseload row ${row.id}`).toBe(expected);
      expect((await header(row.id))?.score ?? null, `chart header ${row.id}`).toBe(expected);
      if (expected !== null) measured += 1;
    }
    expect(measured).toBeGreaterThan(6);
  });
});

describe('demo caseloads', () => {
  it('are each clinician’s own, with ages that agree with birth dates and varied measures', async () => {
    type Row = { display_name: string; date_of_birth?: string; age?: number; latest_measure?: { score: number } };
    const lenas = (await call(lena, 'GET', '/patients')).json() as Row[];
    const amirs = (await call(amir, 'GET', '/patients')).json() as Row[];
    const names = new Set(lenas.map((r) => r.display_name));
    expect(amirs.filter((r) => r.display_name !== 'Jamie Sample' && names.has(r.display_name))).toEqual([]);
    const dated = lenas.filter((r) => r.date_of_birth && typeof r.age === 'number');
    expect(new Set(dated.map((r) => r.date_of_birth!.slice(5))).size).toBeGreaterThan(dated.length * 0.8);
    const today = new Date();
    for (const row of dated) {
      const [y, m, d] = row.date_of_birth!.split('-').map(Number) as [number, number, number];
      const before = today.getMonth() + 1 < m || (today.getMonth() + 1 === m && today.getDate() < d);
      expect(row.age, row.display_name).toBe(today.getFullYear() - y - (before ? 1 : 0));
    }
    expect(new Set(lenas.map((r) => r.latest_measure?.score).filter((s) => s !== undefined)).size).toBeGreaterThan(6);
  });

  it('give each client a gender that agrees with their first name', async () => {
    type Row = { first_name?: string; display_name: string; gender?: string };
    const tess = await bearerFor(app, 'trainee@demo.nuvo.test');
    const rows = (
      await Promise.all(
        [lena, amir, tess].map(async (token) => (await call(token, 'GET', '/patients')).json() as Row[]),
      )
    ).flat();
    const women = new Set(['Zoe', 'Aisha', 'Grace', 'Sofia', 'Nadia', 'Farah', 'Mei', 'Lena', 'Elena', 'Hannah']);
    const men = new Set(['Luis', 'Daniel', 'Kenji', 'Mateo', 'Theo', 'Hiro', 'Noah', 'Marcus']);
    const checked = rows.filter((r) => women.has(r.first_name ?? '') || men.has(r.first_name ?? ''));
    expect(checked.length).toBeGreaterThan(10);
    for (const row of checked) {
      expect(row.gender, row.display_name).not.toBe(women.has(row.first_name!) ? 'Male' : 'Female');
    }
  });

  it('give a concern only to someone it can belong to', async () => {
    type Row = { display_name: string; icd10_codes?: string; gender?: string; age?: number };
    const everyone = [lena, amir].flatMap(async (token) => (await call(token, 'GET', '/patients')).json() as Row[]);
    const postpartum = (await Promise.all(everyone)).flat().filter((r) => r.icd10_codes?.includes('F53'));
    expect(postpartum.length).toBeGreaterThan(0);
    for (const row of postpartum) {
      expect(row.gender).toBeDefined();
      expect(row.gender, row.display_name).not.toBe('Male');
      expect(row.age, row.display_name).toBeLessThanOrEqual(45);
    }
    // The person the drawn concern did not fit keeps their draw and takes the next concern instead.
    const postpartumConcern = CONCERNS.find((c) => c.icd === 'F53.0')!;
    expect(fittingConcern(postpartumConcern, 64, 'Male')).not.toBe(postpartumConcern);
    expect(fittingConcern(postpartumConcern, 31, 'Female')).toBe(postpartumConcern);
  });
});
