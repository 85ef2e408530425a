import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, testConfig } from '../testing.js';

let app: FastifyInstance;
let lena: Record<string, string>;
let amir: Record<string, string>;

type Method = 'GET' | 'POST' | 'DELETE';
const call = (headers: Record<string, string>, method: Method, url: string, payload?: object) =>
  app.inject({ method, url: `/api${url}`, headers, ...(payload ? { payload } : {}) });

interface Note {
  id: number;
  note_type: string;
  note_text: string;
  author_name: string;
  created_at: string;
}

beforeEach(async () => {
  app = buildServer(testConfig({ demo: true }));
  lena = await bearerFor(app, 'licensed@demo.nuvo.test');
  amir = await bearerFor(app, 'associate@demo.nuvo.test');
});
afterEach(() => app.close());

const firstClient = async (headers: Record<string, string>) =>
  ((await call(headers, 'GET', '/patients')).json() as { id: number }[])[0]?.id as number;

describe('supervision notes', () => {
  it('are added with their author, listed newest first and deleted', async () => {
    const patient = await firstClient(lena);
    const before = (await call(lena, 'GET', `/assessments/supervision/${patient}`)).json() as Note[];
    const added = await call(lena, 'POST', '/assessments/supervision', {
      patient_id: patient,
      note_type: 'concern',
      note_text: '  Sleep worse since the move; ask about <b>nights</b>.  ',
    });
    expect(added.statusCode).toBe(200);
    const note = added.json() as Note;
    expect(note).toMatchObject({
      note_type: 'concern',
      note_text: 'Sleep worse since the move; ask about <b>nights</b>.',
    });
    expect(note.author_name).toMatch(/\S+ \S+/);

    const listed = (await call(lena, 'GET', `/assessments/supervision/${patient}`)).json() as Note[];
    expect(listed).toHaveLength(before.length + 1);
    expect(listed[0]?.id).toBe(note.id);

    expect((await call(lena, 'DELETE', `/assessments/supervision/${note.id}`)).statusCode).toBe(200);
    const after = (await call(lena, 'GET', `/assessments/supervision/${patient}`)).json() as Note[];
    expect(after.map((n) => n.id)).not.toContain(note.id);
    expect((await call(lena, 'DELETE', `/assessments/supervision/${note.id}`)).statusCode).toBe(404);
  });

  it("never reads, writes or deletes notes on another clinician's client", async () => {
    const patient = await firstClient(lena);
    const note = (
      await call(lena, 'POST', '/assessments/supervision', {
        patient_id: patient,
        note_type: 'observation',
        note_text: 'Steady.',
      })
    ).json() as Note;
    const results = [
      await call(amir, 'GET', `/assessments/supervision/${patient}`),
      await call(amir, 'POST', '/assessments/supervision', { patient_id: patient, note_text: 'Not mine to write.' }),
      await call(amir, 'DELETE', `/assessments/supervision/${note.id}`),
    ];
    expect(results.map((r) => r.statusCode)).toEqual([404, 404, 404]);
    const kept = (await call(lena, 'GET', `/assessments/supervision/${patient}`)).json() as Note[];
    expect(kept.map((n) => n.id)).toContain(note.id);
    expect(kept.map((n) => n.note_text)).not.toContain('Not mine to write.');
  });

  it.each([
    { problem: 'blank text', fields: { note_type: 'observation', note_text: '   ' }, error: 'Write the note first.' },
    {
      problem: 'an unknown type',
      fields: { note_type: 'gossip', note_text: 'Hm.' },
      error: 'Choose observation, recommendation or concern.',
    },
    {
      problem: 'a type that is not text',
      fields: { note_type: 7, note_text: 'Hm.' },
      error: 'Choose observation, recommendation or concern.',
    },
    {
      problem: 'text that is not text',
      fields: { note_type: 'concern', note_text: 42 },
      error: '"note_text" must be text.',
    },
    {
      problem: 'overlong text',
      fields: { note_type: 'concern', note_text: 'x'.repeat(4001) },
      error: '"note_text" is too long.',
    },
    {
      problem: 'a client id that is not an id',
      fields: { patient_id: 'abc', note_text: 'Hm.' },
      error: '"patient_id" must be a record id.',
    },
  ])('refuse $problem with a sentence', async ({ fields, error }) => {
    const patient = await firstClient(lena);
    const reply = await call(lena, 'POST', '/assessments/supervision', { patient_id: patient, ...fields });
    expect(reply.statusCode).toBe(400);
    expect(reply.json()).toMatchObject({ error });
  });

  it('refuses a path id that is not a record id', async () => {
    expect((await call(lena, 'GET', '/assessments/supervision/abc')).statusCode).toBe(400);
    expect((await call(lena, 'DELETE', '/assessments/supervision/-1')).statusCode).toBe(400);
  });

  it('come with the demo caseload, so the section is not empty on first look', async () => {
    const patients = (await call(lena, 'GET', '/patients')).json() as { id: number }[];
    const counts = await Promise.all(
      patients.map(
        async (p) => ((await call(lena, 'GET', `/assessments/supervision/${p.id}`)).json() as Note[]).length,
      ),
    );
    expect(counts.filter((n) => n > 0).length).toBeGreaterThanOrEqual(2);
  });
});
