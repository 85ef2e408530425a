import { TextWriter, Uint8ArrayReader, ZipReader } from '@zip.js/zip.js';
import { storeDocument } from '../documents/store.js';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { responses } from '../assessments/seed.js';
import { administer } from '../assessments/store.js';
import { updatePatient } from '../patients/store.js';
import { bearerOf, makeClinician, makePatient, makeSession, testServer } from '../testing.js';
import { entryPaths, recordSlug } from './exportZip.js';

const server = testServer();
let therapist: number;
let headers: Record<string, string>;
let patientId: number;

beforeEach(() => {
  therapist = makeClinician(server.app.db);
  headers = bearerOf(server.app, therapist);
  patientId = makePatient(server.app.db, therapist, { display_name: 'Ana María O’Neil', diagnoses: 'F32.1' }).id;
});

const call = (method: 'GET' | 'POST' | 'PATCH' | 'DELETE', url: string, payload?: object) =>
  server.call(headers, method, url, payload);

async function fullChart() {
  const db = server.app.db;
  makeSession(db, patientId, { date: '2026-01-10', signed: true, fields: { subjective: 'Slept badly.' } });
  makeSession(db, patientId, { date: '2026-01-17' });
  administer(db, therapist, {
    patientId,
    templateType: 'phq-9',
    responses: responses('phq-9', 14),
    administeredAt: '2026-01-10T15:00:00.000Z',
  });
  await call('POST', '/crisis/risk-levels', {
    patient_id: patientId,
    level: 'moderate',
    rationale: 'Passive ideation, no plan.',
  });
  const plan = (await call('POST', '/treatment-plans', { patient_id: patientId, summary: 'Depression.' })).json().plan;
  await call('POST', `/treatment-plans/${plan.id}/goals`, {
    goal_text: 'Reduce symptoms',
    linked_assessment_type: 'phq9',
  });
  const letter = db.prepare(
    `INSERT INTO patient_letters (patient_id, template_id, title, content, status, created_at, updated_at) VALUES (?, 'custom', ?, ?, 'finalized', ?, ?)`,
  );
  letter.run(patientId, '../../etc/passwd', 'Dear school,', '2026-01-12T10:00:00Z', '2026-01-12T10:00:00Z');
  letter.run(
    patientId,
    'Work / school note\\excuse',
    'To whom it may concern,',
    '2026-01-13T10:00:00Z',
    '2026-01-13T10:00:00Z',
  );
  storeDocument(db, patientId, {
    kind: 'other',
    label: 'Referral letter',
    originalName: '../referral.pdf',
    bytes: Buffer.from('%PDF-1.4\n%demo\n'),
    createdAt: '2026-01-11T09:00:00Z',
  });
}

describe('full-record export', () => {
  it('streams one ZIP with every kind of record under safe names, and logs the export', async () => {
    await fullChart();
    const response = await call('GET', `/patients/${patientId}/record-export/zip`);
    expect(response.statusCode).toBe(200);
    expect(response.headers['content-type']).toBe('application/zip');
    expect(response.headers['content-disposition']).toBe('attachment; filename="nuvo-record-Ana-Mar-a-O-Neil.zip"');
    // Sent as it is built: no length known up front.
    expect(response.headers['content-length']).toBeUndefined();

    const zip = new ZipReader(new Uint8ArrayReader(new Uint8Array(response.rawPayload)));
    const entries = await zip.getEntries();
    const names = entries.map((entry) => entry.filename);
    expect(names[0]).toBe('record.json');
    for (const folder of ['notes/', 'plans/', 'assessments/', 'letters/', 'risk/', 'documents/'])
      expect(names.some((name) => name.startsWith(folder))).toBe(true);
    for (const name of names) {
      expect(name.split('/').length).toBeLessThanOrEqual(2);
      expect(name).not.toMatch(/\.\.|\\|^\//);
    }
    expect(names).toContain('letters/1 etc passwd.txt');
    expect(names).toContain('letters/2 Work school note excuse.txt');
    expect(names.filter((name) => name.startsWith('notes/'))).toHaveLength(2);

    const recordEntry = entries[0];
    if (!recordEntry || recordEntry.directory) throw new Error('record.json missing');
    const record = JSON.parse(await recordEntry.getData(new TextWriter()));
    expect(record.client).toMatchObject({ id: patientId, diagnoses: 'F32.1' });
    expect(record.summary).toMatchObject({
      note: { sessions: 2, signed_notes: 1 },
      risk: { current_level: 'moderate' },
      treatment_plan: { goal_count: 1 },
      document: { documents: 1 },
    });
    const vault = entries.find((entry) => entry.filename.startsWith('documents/'));
    expect(vault?.filename).toMatch(/^documents\/\d+-referral\.pdf$/);
    await zip.close();

    const log = (await call('GET', `/patients/${patientId}/access-log`)).json().events;
    expect(log[0]).toMatchObject({ area: 'record_export', actor_type: 'clinician' });
  });

  it('refuses another clinician’s chart', async () => {
    const other = bearerOf(server.app, makeClinician(server.app.db));
    expect((await server.call(other, 'GET', `/patients/${patientId}/record-export/zip`)).statusCode).toBe(404);
  });

  it.each([
    ['Ana María', 'Ana-Mar-a'],
    ['  --  ', 'client'],
    [undefined, 'client'],
  ])('names the file after %j as %s', (name, slug) => expect(recordSlug(name)).toBe(slug));

  it('keeps entry names unique and inside their folder', () => {
    const file = (folder: string, name: string, extension = 'txt') => ({ folder, name, extension, content: '' });
    expect(
      entryPaths([file('notes', 'a'), file('notes', 'A'), file('../x', '..'), file('plans', '.hidden', 'sh/../x')]),
    ).toEqual(['notes/a.txt', 'notes/A (2).txt', 'x/record.txt', 'plans/hidden.shx']);
  });
});

describe('timeline', () => {
  it('lists every source newest first on the clinician’s day, in pages', async () => {
    await fullChart();
    const first = (await call('GET', `/activity?patient_id=${patientId}&limit=3`)).json();
    expect(first.events).toHaveLength(3);
    const all = (await call('GET', `/activity?patient_id=${patientId}&limit=300`)).json();
    expect(all.total).toBe(first.total);
    expect(new Set(all.events.map((e: { source: string }) => e.source))).toEqual(
      new Set(['session', 'note', 'assessment', 'risk_level', 'treatment_plan', 'letter', 'document']),
    );
    const days = all.events.map((e: { day: string }) => e.day);
    expect(days).toEqual([...days].sort().reverse());
    // A session is dated by its calendar day, never moved by a UTC reading.
    expect(all.events.find((e: { id: string }) => e.id.startsWith('session:'))?.day).toMatch(/^2026-01-1[07]$/);
    const second = (await call('GET', `/activity?patient_id=${patientId}&limit=3&offset=3`)).json();
    expect(second.events[0]).toEqual(all.events[3]);
    const plansOnly = (await call('GET', `/activity?patient_id=${patientId}&sources=plans`)).json();
    expect(plansOnly.events.every((e: { source: string }) => e.source === 'treatment_plan')).toBe(true);
  });
});

describe('field history', () => {
  it('records changes to the tracked fields whatever route made them', async () => {
    updatePatient(server.app.db, therapist, patientId, { diagnoses: 'F33.1', phone: '555' });
    const changes = (await call('GET', `/patients/${patientId}/field-history`)).json().changes;
    expect(changes).toEqual([
      expect.objectContaining({ field_key: 'diagnoses', old_value: 'F32.1', new_value: 'F33.1' }),
    ]);
  });
});

describe('tasks', () => {
  it('marks open tasks past their day overdue and ticks a triggered task once its event is on record', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-01T20:00:00Z'));
    await call('POST', `/patient-tasks/${patientId}`, { label: 'Call the school', due_at: '2026-02-27' });
    await call('POST', `/patient-tasks/${patientId}/apply-template`, { template: 'intake' });
    vi.setSystemTime(new Date('2026-03-02T20:00:00Z'));
    administer(server.app.db, therapist, { patientId, templateType: 'phq-9', responses: responses('phq-9', 9) });
    const { tasks } = (await call('GET', `/patient-tasks/${patientId}`)).json();
    vi.useRealTimers();
    const byLabel = Object.fromEntries(tasks.map((t: { label: string }) => [t.label, t]));
    expect(byLabel['Call the school']).toMatchObject({ status: 'open', overdue: true });
    expect(byLabel['Give baseline PHQ-9 and GAD-7']).toMatchObject({
      status: 'done',
      completed_by: 'auto',
      auto_trigger: 'assessment_completed',
    });
    expect(byLabel['Sign the intake note']).toMatchObject({ status: 'open', overdue: false });
  });

  it('refuses a blank task and a task of another clinician', async () => {
    expect((await call('POST', `/patient-tasks/${patientId}`, { label: '  ' })).json().error).toBe(
      'Write the task first.',
    );
    const { task } = (await call('POST', `/patient-tasks/${patientId}`, { label: 'Mine' })).json();
    const other = bearerOf(server.app, makeClinician(server.app.db));
    expect((await server.call(other, 'PATCH', `/patient-tasks/task/${task.id}`, { status: 'done' })).statusCode).toBe(
      404,
    );
  });
});
