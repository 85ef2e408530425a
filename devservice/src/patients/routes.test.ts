import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, DESKTOP, testConfig } from '../testing.js';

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
      expect((await call(amir, method, url, method === 'PUT' ? { notes: 'x' } : undefined)).statusCode, `${method} ${url}`).toBe(404);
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
    ((await call(lena, 'GET', '/patients?include_archived=true')).json() as { id: number; display_name: string }[]).find(
      (r) => r.display_name === name,
    )!.id;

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
    const created = (await call(lena, 'POST', '/patients', { display_name: 'Duplicate Import' })).json() as { id: number };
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
    const answer = await call(lena, 'POST', '/ai/client-summary', { patientId: 1, patient: { display_name: 'Someone else' } });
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

  it('promotes a sample case to a real one', async () => {
    const sample = (await call(lena, 'POST', '/onboarding/sample-case')).json().patient as { id: number };
    const promoted = (await call(lena, 'POST', `/patients/${sample.id}/promote-sample`)).json().patient;
    expect(promoted.is_sample).toBe(false);
    expect(promoted.client_id).toMatch(/^CLT-/);
  });
});

describe('imports', () => {
  it('imports pasted CSV, skipping clients already on file and counting rows without a name', async () => {
    const csv = 'name,email,phone,client_type\nNew Person,new@example.test,555,individual\nThe Garcias,,,family\n,nobody@example.test,,\n';
    expect((await call(lena, 'POST', '/patients/bulk-import', { csv })).json()).toEqual({ created_count: 1, skipped_count: 1, error_count: 1 });
    expect((await call(lena, 'POST', '/patients/bulk-import', { csv: '' })).statusCode).toBe(400);
  });

  it('reads the vendor columns and checks the time zone', async () => {
    const csv = '"First Name","Last Name","Email","Mobile Phone"\nAva,Lind,ava@example.test,555-0100\n';
    expect((await call(lena, 'POST', '/patients/simplepractice-import', { csv, timezone: 'America/Chicago' })).json().created_count).toBe(1);
    expect((await call(lena, 'POST', '/patients/simplepractice-import', { csv, timezone: 'Mars/Base' })).statusCode).toBe(400);
  });
});

describe('chart export ZIP migration', () => {
  async function exportZip(password: string): Promise<Buffer> {
    const { BlobWriter, TextReader, ZipWriter } = await import('@zip.js/zip.js');
    const writer = new ZipWriter(new BlobWriter('application/zip'), { password });
    await writer.add('clients.csv', new TextReader('First Name,Last Name,Email,Mobile Phone,Date of Birth\nAva,Lind,ava@example.test,555-0100,1990-04-02\nBo,Chen,,,\n'));
    await writer.add('Clients/Ava Lind/Intake form.txt', new TextReader('intake'));
    await writer.add('Clients/Ava Lind/Psychotherapy Note 2024-01-02.txt', new TextReader('private'));
    await writer.add('Clients/Bo Chen/Consent.txt', new TextReader('consent'), { password: 'another-password' });
    return Buffer.from(await (await writer.close()).arrayBuffer());
  }

  function multipart(fields: Record<string, string>, zip?: Buffer) {
    const boundary = '----nuvo-test-boundary';
    const parts: Buffer[] = [];
    for (const [name, value] of Object.entries(fields)) {
      parts.push(Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="${name}"\r\n\r\n${value}\r\n`));
    }
    if (zip) {
      parts.push(Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="zip"; filename="export.zip"\r\nContent-Type: application/zip\r\n\r\n`));
      parts.push(zip, Buffer.from('\r\n'));
    }
    parts.push(Buffer.from(`--${boundary}--\r\n`));
    return { payload: Buffer.concat(parts), headers: { ...lena, 'content-type': `multipart/form-data; boundary=${boundary}` } };
  }

  const upload = (fields: Record<string, string>, zip?: Buffer) => {
    const { payload, headers } = multipart(fields, zip);
    return app.inject({ method: 'POST', url: '/api/migration/simplepractice/upload', headers, payload });
  };

  it('lists the clients, counts psychotherapy notes, names unreadable documents, and applies the kept ones', async () => {
    const review = await upload({ password: 'export-pass' }, await exportZip('export-pass'));
    expect(review.statusCode).toBe(200);
    expect(review.json()).toMatchObject({
      psy_note_count: 1,
      unreadable: [{ name: 'Consent.txt' }],
      truncated: null,
      clients: [
        { first_name: 'Ava', last_name: 'Lind', email: 'ava@example.test', phone: '555-0100', date_of_birth: '1990-04-02', document_count: 1 },
        { first_name: 'Bo', last_name: 'Chen', document_count: 0 },
      ],
    });
    const applied = await call(lena, 'POST', '/migration/simplepractice/apply', { clients: [{ first_name: 'Ava', last_name: 'Lindqvist', email: 'ava@example.test' }] });
    expect(applied.json()).toEqual({ created_count: 1, skipped_count: 0, error_count: 0 });
    expect((await call(lena, 'POST', '/migration/simplepractice/apply', { clients: [] })).json().error).toBe('Select at least one client to import.');
  });

  it.each([
    ['no file', {}, undefined, 'Choose your SimplePractice export ZIP first.'],
    ['a wrong password', { password: 'nope' }, 'export-pass', 'That password did not open the export.'],
    ['no password', {}, 'export-pass', 'This export is password-protected; enter its password.'],
  ])('refuses %s with a sentence', async (_label, fields, zipPassword, message) => {
    const answer = await upload(fields, zipPassword ? await exportZip(zipPassword) : undefined);
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toBe(message);
  });

  it('refuses a file that is not a ZIP', async () => {
    const answer = await upload({ password: 'x' }, Buffer.from('just text'));
    expect(answer.json().error).toBe('Could not read that export.');
  });
});

describe('telehealth strip', () => {
  it('makes a join link and says why it was not texted', async () => {
    expect((await call(lena, 'GET', '/telehealth/config')).json().enabled).toBe(true);
    const rows = (await call(lena, 'GET', '/patients')).json() as { id: number; phone: string | null; sms_consent: number }[];
    const byCase = (test: (r: (typeof rows)[number]) => boolean) => rows.find(test)!.id;
    for (const [id, sms] of [
      [byCase((r) => !r.phone), { reason: 'missing_phone' }],
      [byCase((r) => Boolean(r.phone) && r.sms_consent !== 1), { reason: 'no_sms_consent' }],
      [byCase((r) => Boolean(r.phone) && r.sms_consent === 1), { status: 'queued' }],
    ] as const) {
      const invite = (await call(lena, 'POST', '/telehealth/guest-invite', { patient_id: id })).json();
      expect(invite.sms).toMatchObject(sms);
      expect(invite.join_url).toMatch(/\/join\/[\w-]{16}$/);
    }
    expect((await call(amir, 'POST', '/telehealth/guest-invite', { patient_id: 1 })).statusCode).toBe(404);
  });
});
