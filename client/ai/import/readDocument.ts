import { apiUpload, readBody, refusal } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import { kindOf } from './documents.logic';
import { asJpegIfHeic } from '../../core/lib/heic';

export interface ReadResult {
  text: string;
  /** 1-based numbers of PDF pages that carry no text (scans); they are not in `text`. */
  pagesWithoutText: number[];
}

export class UnreadableDocument extends Error {}

/**
 * PDF, Word and text files are read here in the browser, so in scrubbed mode only the scrubbed
 * text ever leaves the machine. Photos need character recognition, which only the service has.
 */
export async function readDocument(file: File): Promise<ReadResult> {
  const kind = kindOf(file);
  if (kind === 'text') return { text: await file.text(), pagesWithoutText: [] };
  if (kind === 'pdf') return readPdf(file);
  if (kind === 'docx') return { text: await readDocx(file), pagesWithoutText: [] };
  if (kind === 'photo') return { text: await readPhoto(file), pagesWithoutText: [] };
  throw new UnreadableDocument(translate('This kind of file cannot be read. Use PDF, Word (.docx), text or a photo.'));
}

async function readPdf(file: File): Promise<ReadResult> {
  const pdfjs = await import('./pdfjs');
  const bytes = new Uint8Array(await file.arrayBuffer());
  let document;
  try {
    document = await pdfjs.open(bytes);
  } catch {
    throw new UnreadableDocument(translate('This PDF could not be opened. It may be damaged or password-protected.'));
  }
  try {
    const pages: string[] = [];
    const pagesWithoutText: number[] = [];
    for (let number = 1; number <= document.numPages; number += 1) {
      const page = await document.getPage(number);
      const content = await page.getTextContent();
      const lines: string[] = [];
      let line = '';
      for (const item of content.items) {
        if (!('str' in item)) continue;
        line += item.str;
        if (item.hasEOL) {
          lines.push(line);
          line = '';
        }
      }
      if (line) lines.push(line);
      const text = lines.join('\n').trim();
      if (text) pages.push(text);
      else pagesWithoutText.push(number);
      page.cleanup();
    }
    return { text: pages.join('\n\n'), pagesWithoutText };
  } finally {
    void document.destroy();
  }
}

async function readDocx(file: File): Promise<string> {
  // The library's own browser bundle: the same reader in the web view and under test.
  const { default: mammoth } = await import('mammoth/mammoth.browser.min.js');
  try {
    const result = await mammoth.extractRawText({ arrayBuffer: await file.arrayBuffer() });
    return result.value;
  } catch {
    throw new UnreadableDocument(translate('This Word document could not be opened. Save it as .docx and try again.'));
  }
}

async function readPhoto(picked: File): Promise<string> {
  let file: File;
  try {
    file = await asJpegIfHeic(picked);
  } catch (error) {
    throw new UnreadableDocument(error instanceof Error ? error.message : translate('Nuvo could not read that document.'));
  }
  const form = new FormData();
  form.append('file', file, file.name);
  let response: Response;
  try {
    response = await apiUpload('/ai/intake-extract', form);
  } catch {
    throw new UnreadableDocument(translate('Nuvo could not read that document.'));
  }
  if (!response.ok) throw await refusal(response, phrase('Nuvo could not read that document.'));
  const body = (await readBody(response)) as { text?: unknown } | null;
  return typeof body?.text === 'string' ? body.text : '';
}
