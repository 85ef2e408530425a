import { describe, expect, it } from 'vitest';
import { tinyPdf } from '../consents/seed.js';
import { bearerOf, makeClinician, makePatient, testServer } from '../testing.js';
import { MAX_DOCUMENT_BYTES } from './sniff.js';
import { storeDocument } from './store.js';
import { events, exportFiles } from './timeline.js';

const server = testServer();

function upload(headers: Record<string, string>, patientId: number, name: string, bytes: Buffer, kind = 'other') {
  const boundary = '----nuvo-test-boundary';
  const body = Buffer.concat([
    Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="document_kind"\r\n\r\n${kind}\r\n`),
    Buffer.from(
      `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${name}"\r\nContent-Type: image/png\r\n\r\n`,
    ),
    bytes,
    Buffer.from(`\r\n--${boundary}--\r\n`),
  ]);
  return server.app.inject({
    method: 'POST',
    url: `/api/patients/${patientId}/documents`,
    headers: { ...headers, 'content-type': `multipart/form-data; boundary=${boundary}` },
    payload: body,
  });
}

function chart() {
  const id = makeClinician(server.app.db);
  return { id, headers: bearerOf(server.app, id), patient: makePatient(server.app.db, id) };
}

describe('document uploads', () => {
  it.each([
    [
      'a PDF named .png',
      'scan.png',
      tinyPdf(['hello']),
      201,
      { file_type: 'pdf', original_name: 'scan.pdf', is_image: false },
    ],
    ['a web page named .pdf', 'invoice.pdf', Buffer.from('<!DOCTYPE html><script>alert(1)</script>'), 415, null],
    [
      'an SVG named .jpg',
      'photo.jpg',
      Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"/>'),
      415,
      null,
    ],
    [
      'plain text named .pdf',
      'notes.pdf',
      Buffer.from('Session notes from the previous provider.\n'),
      201,
      { file_type: 'txt', original_name: 'notes.txt' },
    ],
    ['an executable', 'setup.pdf', Buffer.from([0x4d, 0x5a, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00]), 415, null],
    ['a file with a path for a name', '../../etc/passwd.pdf', tinyPdf(['x']), 201, { original_name: 'passwd.pdf' }],
  ])('%s', async (_case, name, bytes, status, stored) => {
    const { headers, patient } = chart();
    const answer = await upload(headers, patient.id, name, bytes);
    expect(answer.statusCode).toBe(status);
    if (stored) expect(answer.json().document).toMatchObject(stored);
    else expect(answer.json().error).toMatch(/\.$/);
  });

  it('refuses a file over the size limit with a sentence', async () => {
    const { headers, patient } = chart();
    const big = Buffer.concat([tinyPdf(['x']), Buffer.alloc(MAX_DOCUMENT_BYTES + 1, 0x20)]);
    const answer = await upload(headers, patient.id, 'big.pdf', big);
    expect(answer.statusCode).toBe(413);
    expect(answer.json().error).toBe('That file is larger than 20 MB.');
  });
});

describe('document downloads', () => {
  it('answers as an attachment of the stored type, and only to the chart’s clinician', async () => {
    const { headers, patient } = chart();
    const saved = (await upload(headers, patient.id, 'letter.png', tinyPdf(['Dear colleague']))).json() as {
      document: { id: number };
    };
    const url = `/api/patients/${patient.id}/documents/${saved.document.id}/download`;
    const mine = await server.app.inject({ method: 'GET', url, headers });
    expect(mine.statusCode).toBe(200);
    expect(mine.headers['content-type']).toBe('application/pdf');
    expect(mine.headers['content-disposition']).toMatch(/^attachment; filename="letter\.pdf"/);
    expect(mine.headers['x-content-type-options']).toBe('nosniff');
    const stranger = bearerOf(server.app, makeClinician(server.app.db));
    const refused = await server.app.inject({ method: 'GET', url, headers: stranger });
    expect(refused.statusCode).toBe(404);
    expect(refused.body).not.toContain('Dear colleague');
  });

  it('keeps a signed document: deleting it is refused with a sentence', async () => {
    const { headers, patient } = chart();
    const signed = storeDocument(server.app.db, patient.id, {
      kind: 'consent',
      label: 'Consent (signed)',
      originalName: 'consent.pdf',
      bytes: tinyPdf(['signed']),
      signedAt: new Date().toISOString(),
    });
    const answer = await server.call(headers, 'DELETE', `/patients/${patient.id}/documents/${String(signed.id)}`);
    expect(answer.statusCode).toBe(423);
    expect(answer.json().error).toBe('This document is signed and can no longer be changed or deleted.');
    const list = (await server.call(headers, 'GET', `/patients/${patient.id}/documents`)).json() as {
      documents: unknown[];
    };
    expect(list.documents).toHaveLength(1);
  });
});

describe('documents in the full-record export', () => {
  it('hands over every document under a safe name of its own', async () => {
    const { headers, patient } = chart();
    await upload(headers, patient.id, 'scan.pdf', tinyPdf(['one']));
    await upload(headers, patient.id, '..\\..\\scan.png', tinyPdf(['two']));
    const files = exportFiles(server.app.db, patient.id);
    expect(files.map((f) => f.name)).toEqual([
      expect.stringMatching(/^documents\/\d+-scan\.pdf$/),
      expect.stringMatching(/^documents\/\d+-scan\.pdf$/),
    ]);
    expect(new Set(files.map((f) => f.name)).size).toBe(2);
    expect(files.every((f) => f.bytes.subarray(0, 5).toString() === '%PDF-')).toBe(true);
    expect(events(server.app.db, patient.id)).toHaveLength(2);
  });
});
