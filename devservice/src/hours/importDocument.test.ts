import { readFileSync } from 'node:fs';
import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerOf, makeClinician, pngClaiming, testConfig } from '../testing.js';
import { columnText, PHOTO_NO_TEXT, PHOTO_TOO_LARGE, PHOTO_UNREADABLE } from '../shared/ocr.js';
import { docxLines, MAX_DOCX_XML_BYTES } from '../shared/documents.js';

let app: FastifyInstance;
let headers: Record<string, string>;
beforeEach(() => {
  app = buildServer(testConfig());
  headers = bearerOf(app, makeClinician(app.db, { credential_type: 'trainee' }));
});
afterEach(() => app.close());

const cell = (text: string) => `<w:tc><w:tcPr/><w:p><w:r><w:t>${text}</w:t></w:r></w:p></w:tc>`;
const row = (...cells: string[]) => `<w:tr>${cells.map(cell).join('')}</w:tr>`;
const DOCUMENT = `<?xml version="1.0"?><w:document><w:body>
<w:p><w:pPr/><w:r><w:t>Practicum log &amp; hours</w:t></w:r></w:p>
<w:tbl>${row('Date', 'Category', 'Site', 'Hours', 'Activity')}${row('3/2/2026', 'Direct client contact', 'riverside clinic', '1.5', 'Intake &lt;new&gt;')}${row('2026-03-03', 'Direct client contact', 'Elsewhere', '1', 'Session')}</w:tbl>
</w:body></w:document>`;

/** A one-page tracker report: a title, then a table drawn as text at fixed column positions. */
async function pdf(rows: string[][], title = 'Practicum hours report'): Promise<Buffer> {
  const { PDFDocument, StandardFonts } = await import('pdf-lib');
  const document = await PDFDocument.create();
  const font = await document.embedFont(StandardFonts.Helvetica);
  const page = document.addPage([612, 792]);
  if (title) page.drawText(title, { x: 50, y: 740, size: 14, font });
  const columns = [50, 130, 300, 360];
  rows.forEach((cells, line) =>
    cells.forEach((text, at) => page.drawText(text, { x: columns[at] ?? 0, y: 700 - line * 18, size: 10, font })),
  );
  return Buffer.from(await document.save());
}

async function docx(xml: string): Promise<Buffer> {
  const { BlobWriter, TextReader, ZipWriter } = await import('@zip.js/zip.js');
  const writer = new ZipWriter(new BlobWriter('application/zip'));
  await writer.add('[Content_Types].xml', new TextReader('<Types/>'));
  await writer.add('word/document.xml', new TextReader(xml));
  return Buffer.from(await (await writer.close()).arrayBuffer());
}

const photo = (path: string) => readFileSync(new URL(path, import.meta.url));
/** An import answer's rows as date, hours and title. */
const datedRows = (body: { rows: { entry_date: string; hours: number; title: string }[] }) =>
  body.rows.map((row) => [row.entry_date, row.hours, row.title]);

function upload(name: string, type: string, bytes: Buffer) {
  const boundary = '----nuvo-hours-boundary';
  const payload = Buffer.concat([
    Buffer.from(
      `--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${name}"\r\nContent-Type: ${type}\r\n\r\n`,
    ),
    bytes,
    Buffer.from(`\r\n--${boundary}--\r\n`),
  ]);
  return app.inject({
    method: 'POST',
    url: '/api/hours/import-document?today=2026-03-16',
    headers: { ...headers, 'content-type': `multipart/form-data; boundary=${boundary}` },
    payload,
  });
}

describe('importing a tracker file', () => {
  it('keeps a Word table as rows and decodes its text', () => {
    expect(docxLines(DOCUMENT)).toEqual([
      'Practicum log & hours',
      'Date\tCategory\tSite\tHours\tActivity',
      '3/2/2026\tDirect client contact\triverside clinic\t1.5\tIntake <new>',
      '2026-03-03\tDirect client contact\tElsewhere\t1\tSession',
    ]);
  });

  it('reads a Word export and a CSV export as a dated log, matching the site column to known sites', async () => {
    const site = (
      await app.inject({ method: 'POST', url: '/api/hours/sites', headers, payload: { name: 'Riverside Clinic' } })
    ).json();
    const csv = Buffer.from(
      '\uFEFFDate,Category,Hours,Location,Activity\n2026-03-02,Direct client contact,1.5,Riverside Clinic,Intake\n',
    );
    for (const [name, type, bytes] of [
      ['log.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document', await docx(DOCUMENT)],
      ['log.csv', 'text/csv', csv],
    ] as const) {
      const answer = await upload(name, type, bytes);
      expect(answer.statusCode).toBe(200);
      const body = answer.json();
      expect(body.mode).toBe('log');
      expect(body.source).toBe(name);
      expect(body.rows[0]).toMatchObject({ entry_date: '2026-03-02', hours: 1.5, suggested_site_id: site.id });
      expect(body.rows[0].suggested_category_id).not.toBeNull();
    }
    const [, unknownSite] = (await upload('log.docx', 'application/octet-stream', await docx(DOCUMENT))).json().rows;
    expect(unknownSite).toMatchObject({ suggested_site_id: null, suggested_site_name: 'Elsewhere', title: 'Session' });
  });

  it('reads a photographed hours sheet as a dated log, its columns kept apart', async () => {
    const answer = await upload('sheet.png', 'image/png', photo('fixtures/hours-photo.png'));
    expect(answer.statusCode).toBe(200);
    expect(datedRows(answer.json())).toEqual([
      ['2026-03-02', 1.5, 'Intake session'],
      ['2026-03-04', 2, 'Couples session'],
      ['2026-03-05', 1, 'Individual supervision'],
    ]);
  }, 60_000);

  it('keeps one table row on one line even when recognition hands its columns over as separate blocks', () => {
    const word = (text: string, x0: number, y0: number, width = text.length * 10) => ({
      text,
      bbox: { x0, y0, x1: x0 + width, y1: y0 + 20 },
    });
    expect(
      columnText([
        word('1.5', 500, 62),
        word('Hours', 500, 10),
        word('Date', 20, 12),
        word('2026-03-02', 20, 60),
        word('Direct', 200, 61),
        word('contact', 266, 61),
        word('  ', 400, 61),
      ]),
    ).toBe('Date\tHours\n2026-03-02\tDirect contact\t1.5');
  });

  it('reads a PDF report whose columns are laid out as text', async () => {
    const answer = await upload(
      'report.pdf',
      'application/pdf',
      await pdf([
        ['Date', 'Category', 'Hours', 'Activity'],
        ['3/2/2026', 'Direct client contact', '1.5', 'Couples intake'],
        ['3/3/2026', 'Case-report supervision', '2', 'Group case consultation'],
      ]),
    );
    expect(answer.statusCode).toBe(200);
    expect(datedRows(answer.json())).toEqual([
      ['2026-03-02', 1.5, 'Couples intake'],
      ['2026-03-03', 2, 'Group case consultation'],
    ]);
    const blank = await upload('scan.pdf', 'application/pdf', await pdf([], ''));
    expect(blank.statusCode).toBe(422);
    expect(blank.json().error).toBe('This PDF is a scan without text. Paste or type the table instead.');
  });

  it.each([
    ['report.pdf', 'application/pdf', Buffer.from('%PDF-1.7\n...'), 400, 'This PDF could not be opened.'],
    ['table.jpg', 'image/jpeg', Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 0]), 422, PHOTO_UNREADABLE],
    ['blank.png', 'image/png', photo('../chartimport/fixtures/blank-photo.png'), 422, PHOTO_NO_TEXT],
    ['huge.png', 'image/png', pngClaiming(9000, 9000), 413, PHOTO_TOO_LARGE],
    ['table.bin', 'application/octet-stream', Buffer.from([1, 2, 3, 0, 5]), 415, 'Use a PDF, Word (.docx), CSV'],
    [
      'broken.docx',
      'application/octet-stream',
      Buffer.from('PK\u0003\u0004 not really a zip'),
      400,
      'could not be opened',
    ],
    ['empty.csv', 'text/csv', Buffer.alloc(0), 400, 'That file is empty.'],
  ])('says why %s cannot be imported', async (name, type, bytes, status, sentence) => {
    const answer = await upload(name, type, bytes);
    expect(answer.statusCode).toBe(status);
    expect(answer.json().error).toContain(sentence);
  });

  it('refuses a small Word file that unpacks to far more text than a tracker export, without unpacking it all', async () => {
    // A few dozen kilobytes on the wire, several times the limit once unpacked.
    const padding = ' '.repeat(MAX_DOCX_XML_BYTES * 3);
    const bomb = await docx(`<w:document><w:body>${padding}</w:body></w:document>`);
    expect(bomb.length).toBeLessThan(MAX_DOCX_XML_BYTES / 10);
    const answer = await upload('log.docx', 'application/octet-stream', bomb);
    expect(answer.statusCode).toBe(413);
    expect(answer.json().error).toContain('more text than a tracker export');
  });
});
