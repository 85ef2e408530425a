import { beforeEach, describe, expect, it } from 'vitest';
import { bearerFor, testServer } from '../testing.js';

let lena: Record<string, string>;

const server = testServer({ demo: true });
const { call } = server;

beforeEach(async () => {
  lena = await bearerFor(server.app, 'licensed@demo.nuvo.test');
});

describe('imports', () => {
  it('imports pasted CSV, skipping clients already on file and counting rows without a name', async () => {
    const csv =
      'name,email,phone,client_type\nNew Person,new@example.test,555,individual\nThe Garcias,,,family\n,nobody@example.test,,\n';
    expect((await call(lena, 'POST', '/patients/bulk-import', { csv })).json()).toEqual({
      created_count: 1,
      skipped_count: 1,
      error_count: 1,
      errors: [{ row: 4, reason: 'Enter a name or initials.' }],
    });
    expect((await call(lena, 'POST', '/patients/bulk-import', { csv: '' })).statusCode).toBe(400);
  });

  it('reads the vendor columns and checks the time zone', async () => {
    const csv = '"First Name","Last Name","Email","Mobile Phone"\nAva,Lind,ava@example.test,555-0100\n';
    expect(
      (await call(lena, 'POST', '/patients/simplepractice-import', { csv, timezone: 'America/Chicago' })).json()
        .created_count,
    ).toBe(1);
    expect(
      (await call(lena, 'POST', '/patients/simplepractice-import', { csv, timezone: 'Mars/Base' })).statusCode,
    ).toBe(400);
  });
});

describe('chart export ZIP migration', () => {
  async function exportZip(password: string): Promise<Buffer> {
    const { BlobWriter, TextReader, ZipWriter } = await import('@zip.js/zip.js');
    const writer = new ZipWriter(new BlobWriter('application/zip'), { password });
    await writer.add(
      'clients.csv',
      new TextReader(
        'First Name,Last Name,Email,Mobile Phone,Date of Birth\nAva,Lind,ava@example.test,555-0100,1990-04-02\nBo,Chen,,,\n',
      ),
    );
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
      parts.push(
        Buffer.from(
          `--${boundary}\r\nContent-Disposition: form-data; name="zip"; filename="export.zip"\r\nContent-Type: application/zip\r\n\r\n`,
        ),
      );
      parts.push(zip, Buffer.from('\r\n'));
    }
    parts.push(Buffer.from(`--${boundary}--\r\n`));
    return {
      payload: Buffer.concat(parts),
      headers: { ...lena, 'content-type': `multipart/form-data; boundary=${boundary}` },
    };
  }

  const upload = (fields: Record<string, string>, zip?: Buffer) => {
    const { payload, headers } = multipart(fields, zip);
    return server.app.inject({ method: 'POST', url: '/api/migration/simplepractice/upload', headers, payload });
  };

  it('lists the clients, counts psychotherapy notes, names unreadable documents, and applies the kept ones', async () => {
    const review = await upload({ password: 'export-pass' }, await exportZip('export-pass'));
    expect(review.statusCode).toBe(200);
    expect(review.json()).toMatchObject({
      psy_note_count: 1,
      unreadable: [{ name: 'Consent.txt' }],
      truncated: null,
      clients: [
        {
          first_name: 'Ava',
          last_name: 'Lind',
          email: 'ava@example.test',
          phone: '555-0100',
          date_of_birth: '1990-04-02',
          document_count: 1,
        },
        { first_name: 'Bo', last_name: 'Chen', document_count: 0 },
      ],
    });
    const applied = await call(lena, 'POST', '/migration/simplepractice/apply', {
      clients: [{ first_name: 'Ava', last_name: 'Lindqvist', email: 'ava@example.test' }],
    });
    expect(applied.json()).toEqual({ created_count: 1, skipped_count: 0, error_count: 0, errors: [] });
    expect((await call(lena, 'POST', '/migration/simplepractice/apply', { clients: [] })).json().error).toBe(
      'Select at least one client to import.',
    );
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

  it('refuses an upload that stops part way with a sentence', async () => {
    const { payload, headers } = multipart({ password: 'export-pass' }, await exportZip('export-pass'));
    const cut = payload.subarray(0, payload.length - 200);
    const answer = await server.app.inject({
      method: 'POST',
      url: '/api/migration/simplepractice/upload',
      headers,
      payload: cut,
    });
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toBe('The upload did not arrive whole. Choose the file and try again.');
  });

  it.each(['1990-13-45', '9999-99-99', '04/02/1990'])('refuses to apply a birth date of %s', async (dob) => {
    const answer = await call(lena, 'POST', '/migration/simplepractice/apply', {
      clients: [{ first_name: 'Ava', last_name: 'Lind', date_of_birth: dob }],
    });
    expect(answer.statusCode).toBe(400);
    expect(answer.json().error).toBe('"date_of_birth" must be a date (YYYY-MM-DD).');
  });

  it('refuses a file that is not a ZIP', async () => {
    const answer = await upload({ password: 'x' }, Buffer.from('just text'));
    expect(answer.json().error).toBe('Could not read that export.');
  });
});
