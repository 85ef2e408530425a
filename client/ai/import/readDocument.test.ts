import { readFileSync } from 'node:fs';
import path from 'node:path';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { GlobalWorkerOptions } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { beforeAll, expect, it, vi } from 'vitest';
import { NOT_CONVERTED } from '../../core/lib/heic';
import { readDocument, UnreadableDocument } from './readDocument';

beforeAll(async () => {
  await import('./pdfjs');
  // The bundle serves the worker by URL; under Node the reader loads the same file from disk.
  GlobalWorkerOptions.workerSrc = path.resolve('node_modules/pdfjs-dist/legacy/build/pdf.worker.min.mjs');
});

/** A two-page record whose second page is a scan: no text layer at all. */
async function pdfWithScannedPage(): Promise<File> {
  const pdf = await PDFDocument.create();
  const font = await pdf.embedFont(StandardFonts.Helvetica);
  const first = pdf.addPage([400, 300]);
  first.drawText('Client name: Dana Whitfield', { x: 20, y: 250, size: 12, font });
  first.drawText('GAD-7: 12 (2025-02-10)', { x: 20, y: 230, size: 12, font });
  pdf.addPage([400, 300]);
  return new File([Uint8Array.from(await pdf.save())], 'packet.pdf', { type: 'application/pdf' });
}

it('reads the text of a PDF and names the scanned pages it could not read', async () => {
  const result = await readDocument(await pdfWithScannedPage());
  expect(result.text).toContain('Client name: Dana Whitfield');
  expect(result.text).toContain('GAD-7: 12 (2025-02-10)');
  expect(result.pagesWithoutText).toEqual([2]);
});

it('reads the paragraphs of a Word document', async () => {
  const bytes = readFileSync(path.resolve(__dirname, 'fixtures/intake.docx'));
  const result = await readDocument(new File([Uint8Array.from(bytes)], 'intake.docx'));
  expect(result.text.split('\n').filter(Boolean)).toEqual([
    'Intake summary',
    'Client name: Dana Whitfield',
    'Presenting problem: nightmares and irritability since a car accident in June.',
    'PCL-5: 41 (2025-02-10)',
  ]);
});

it.each([
  ['broken.pdf', 'not a pdf at all', 'This PDF could not be opened. It may be damaged or password-protected.'],
  ['broken.docx', 'not a zip', 'This Word document could not be opened. Save it as .docx and try again.'],
  ['notes.pages', 'x', 'This kind of file cannot be read. Use PDF, Word (.docx), text or a photo.'],
])('says plainly when %s cannot be read', async (name, content, sentence) => {
  await expect(readDocument(new File([content], name))).rejects.toThrow(sentence);
});

it("refuses a damaged HEIC photo with the converter's sentence and uploads nothing", async () => {
  const fetch = vi.fn();
  vi.stubGlobal('fetch', fetch);
  try {
    const photo = readFileSync(path.resolve(__dirname, '../../core/lib/heic/fixtures/photo.heic'));
    // The page's own converter has no worker to run in here, so this is the reader's refusal.
    const read = readDocument(new File([photo.subarray(0, 200)], 'IMG_0413.heic'));
    await expect(read).rejects.toBeInstanceOf(UnreadableDocument);
    await expect(read).rejects.toThrow(NOT_CONVERTED);
    expect(fetch).not.toHaveBeenCalled();
  } finally {
    vi.unstubAllGlobals();
  }
});
