import { describe, expect, it } from 'vitest';
import { bearerOf, makeClinician, makePatient, testServer } from '../testing.js';
import { buildServer } from '../server.js';
import { testConfig } from '../testing.js';
import { genogramFromText, ecomapFromText } from './drafts.js';

const server = testServer();

const family = {
  version: 1,
  people: [{ id: 'person-1', name: 'Ana', role: 'client', gender: 'female', x: 600, y: 380 }],
  relationships: [],
};

function setup() {
  const therapist = makeClinician(server.app.db);
  const patient = makePatient(server.app.db, therapist, {
    display_name: 'Ana Ruiz',
    family_social_history: 'Lives with her mother. Frequent conflict with her brother. Her boss at work is supportive.',
  });
  return { as: bearerOf(server.app, therapist), id: patient.id };
}

describe('saving a drawing', () => {
  it.each([
    ['genogram', 'map', family],
    ['ecomap', 'map', { version: 1, nodes: [], connections: [] }],
    [
      'canvas',
      'envelope',
      { version: 1, kind: 'clinical_canvas', elements: [{ id: 'a', type: 'rectangle' }], files: {} },
    ],
  ])('keeps each %s save as a whole version and skips a save equal to the newest', async (kind, field, drawing) => {
    const { as, id } = setup();
    const empty = (await server.call(as, 'GET', `/patients/${id}/${kind}`)).json();
    expect(empty.versions).toEqual([]);
    const body = { title: 'Ana', clinical_summary: 'Formulation', [field]: drawing };
    const first = await server.call(as, 'PUT', `/patients/${id}/${kind}`, { ...body, change_note: 'Saved' });
    expect(first.json()).toMatchObject({ ok: true, unchanged: false });
    // The autosave that follows a manual save of the same drawing.
    const again = await server.call(as, 'PUT', `/patients/${id}/${kind}`, { ...body, change_note: 'Autosaved' });
    expect(again.json()).toMatchObject({ ok: true, unchanged: true, version_id: first.json().version_id });
    await server.call(as, 'PUT', `/patients/${id}/${kind}`, {
      ...body,
      title: 'Ana renamed',
      change_note: 'Autosaved',
    });
    const record = (await server.call(as, 'GET', `/patients/${id}/${kind}`)).json();
    expect(record.versions.map((v: { change_note: string }) => v.change_note)).toEqual(['Autosaved', 'Saved']);
    expect(record.title).toBe('Ana renamed');
    expect(record[field]).toEqual(drawing);
    const old = (await server.call(as, 'GET', `/patients/${id}/${kind}/versions/${first.json().version_id}`)).json();
    expect(old.version).toMatchObject({ title: 'Ana', clinical_summary: 'Formulation', [field]: drawing });
  });

  it.each([
    ['genogram', { map: { people: 'Ana' } }, '"map.people" must be a list.'],
    ['ecomap', { map: [] }, '"map" must be an object.'],
    ['canvas', { envelope: { elements: {} } }, '"envelope.elements" must be a list.'],
    ['canvas', { envelope: { files: [] } }, '"envelope.files" must be an object.'],
  ])('refuses a %s whose drawing has the wrong shape', async (kind, body, error) => {
    const { as, id } = setup();
    const reply = await server.call(as, 'PUT', `/patients/${id}/${kind}`, body);
    expect(reply.statusCode).toBe(400);
    expect(reply.json().error).toBe(error);
  });

  it("answers another clinician's chart as missing, for reading, saving and old versions", async () => {
    const { id } = setup();
    const stranger = bearerOf(server.app, makeClinician(server.app.db));
    for (const [method, url] of [
      ['GET', `/patients/${id}/genogram`],
      ['PUT', `/patients/${id}/canvas`],
      ['GET', `/patients/${id}/ecomap/versions/1`],
      ['POST', `/patients/${id}/genogram/draft`],
    ] as const) {
      expect((await server.call(stranger, method, url, method === 'GET' ? undefined : {})).statusCode).toBe(404);
    }
  });
});

describe('AI drafts without a model', () => {
  it('draws the client and each relative the history names, quoting the sentences as insights', async () => {
    const { as, id } = setup();
    const reply = await server.call(as, 'POST', `/patients/${id}/genogram/draft`, {});
    const { draft } = reply.json();
    expect((draft.map.people as { role: string }[]).map((p) => p.role)).toEqual(['client', 'mother', 'sibling']);
    expect(draft.insights).toEqual(['Lives with her mother.', 'Frequent conflict with her brother.']);
    // Stored with the record until applied.
    expect((await server.call(as, 'GET', `/patients/${id}/genogram`)).json().ai_draft).toEqual(draft);
  });

  it('says so when the chart has no history to draft from', async () => {
    const therapist = makeClinician(server.app.db);
    const { id } = makePatient(server.app.db, therapist);
    const reply = await server.call(bearerOf(server.app, therapist), 'POST', `/patients/${id}/ecomap/draft`, {});
    expect(reply.statusCode).toBe(400);
  });

  it.each([
    ['an ex-husband is a former partner, not a husband', 'Her ex-husband pays support.', ['client', 'former partner']],
    ['a stepmother is not a mother', 'Her stepmother raised her.', ['client', 'parent']],
    ['no relatives named, only the client', 'Works nights.', ['client']],
  ])('%s', (_case, text, roles) => {
    expect((genogramFromText('Ana', text).map.people as { role: string }[]).map((p) => p.role)).toEqual(roles);
  });

  it('places ecomap systems around the centre, with the line quality the sentence gives', () => {
    const { map } = ecomapFromText('Ana', 'Her boss is supportive. Eviction notice from the landlord.');
    const [center, work, housing] = map.nodes as { label: string; category: string; x: number; y: number }[];
    expect(center).toMatchObject({ label: 'Ana', category: 'client', x: 600, y: 380 });
    expect([work?.label, housing?.category]).toEqual(['Work', 'risk']);
    expect((map.connections as { quality: string }[]).map((c) => c.quality)).toEqual(['supportive', 'stressful']);
  });

  it('refuses a photo upload that is not a picture before reading anything', async () => {
    const { as, id } = setup();
    const boundary = 'x';
    const payload = `--${boundary}\r\nContent-Disposition: form-data; name="photo"; filename="a.txt"\r\nContent-Type: text/plain\r\n\r\nhello\r\n--${boundary}--\r\n`;
    const reply = await server.app.inject({
      method: 'POST',
      url: `/api/patients/${id}/genogram/import-photo`,
      headers: { ...as, 'content-type': `multipart/form-data; boundary=${boundary}` },
      payload,
    });
    expect(reply.statusCode).toBe(400);
    expect(reply.json().error).toBe('Choose a JPEG, PNG or WebP photo.');
  });
});

describe('the demo service', () => {
  it('starts with every route served once and family maps for demo clients', async () => {
    const app = buildServer(testConfig({ demo: true }));
    await app.ready();
    const maps = app.db.prepare("SELECT COUNT(*) FROM chart_diagrams WHERE kind = 'genogram'").pluck().get() as number;
    expect(maps).toBeGreaterThanOrEqual(3);
    await app.close();
  });
});
