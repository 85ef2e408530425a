import { type FileEntry, Uint8ArrayReader, ZipReader } from '@zip.js/zip.js';
import { ApiError, badRequest } from '../http.js';
import type { PhotoReader } from './ocr.js';
import { isPdf, isPicture, isZip } from './fileTypes.js';

export interface UploadedFile {
  name: string;
  type: string;
  bytes: Buffer;
}

const XML_ENTITIES: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };
const decodeXml = (text: string) =>
  text.replace(/&(#x[0-9a-f]+|#\d+|amp|lt|gt|quot|apos);/gi, (whole, name: string) => {
    if (name[0] === '#') {
      const code = name[1]?.toLowerCase() === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
      return Number.isFinite(code) && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return XML_ENTITIES[name.toLowerCase()] ?? whole;
  });

/** The visible text of a run of WordprocessingML: its text and tab elements, in order. */
const runText = (xml: string) =>
  decodeXml(
    [...xml.matchAll(/<w:t(?:\s[^>]*)?>([^<]*)<\/w:t>|<w:tab\/>/g)]
      .map((match) => (match[0] === '<w:tab/>' ? ' ' : (match[1] ?? '')))
      .join(''),
  ).trim();

/**
 * A Word document as lines of text: each table row becomes one tab-separated line (so a tracker
 * report exported to Word reads as the table it is), each paragraph outside tables its own line.
 */
export function docxLines(documentXml: string): string[] {
  const body = /<w:body>([\s\S]*)<\/w:body>/.exec(documentXml)?.[1] ?? documentXml;
  const lines: string[] = [];
  for (const block of body.matchAll(/<w:tbl>[\s\S]*?<\/w:tbl>|<w:p[ >][\s\S]*?<\/w:p>/g)) {
    const xml = block[0];
    if (xml.startsWith('<w:tbl>')) {
      for (const row of xml.matchAll(/<w:tr[ >][\s\S]*?<\/w:tr>/g)) {
        const cells = [...row[0].matchAll(/<w:tc>([\s\S]*?)<\/w:tc>/g)].map((cell) =>
          runText(cell[1] ?? '').replace(/\t/g, ' '),
        );
        if (cells.some((cell) => cell !== '')) lines.push(cells.join('\t'));
      }
    } else {
      const text = runText(xml);
      if (text !== '') lines.push(text);
    }
  }
  return lines;
}

interface PlacedText {
  str: string;
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * One page's text items as lines: items on one baseline joined left to right, with a tab where
 * a gap wider than a couple of characters separates them, so a report's columns stay columns.
 */
export function pdfLines(items: PlacedText[]): string[] {
  const rows: PlacedText[][] = [];
  for (const item of [...items].filter((i) => i.str.trim() !== '').sort((a, b) => b.y - a.y || a.x - b.x)) {
    const row = rows.at(-1);
    const tolerance = Math.max(2, (item.height || 10) / 3);
    if (row && Math.abs((row[0] as PlacedText).y - item.y) <= tolerance) row.push(item);
    else rows.push([item]);
  }
  return rows.map((row) => {
    let line = '';
    let end: number | null = null;
    for (const item of row.sort((a, b) => a.x - b.x)) {
      const size = item.height || 10;
      if (end !== null) line += item.x - end > size * 1.5 ? '\t' : item.x - end > size * 0.15 ? ' ' : '';
      line += item.str.trim();
      end = item.x + item.width;
    }
    return line;
  });
}

export async function pdfText(
  bytes: Buffer,
  scanned = 'This PDF is a scan without text. Paste or type the table instead.',
): Promise<string> {
  const { getDocument } = await import('pdfjs-dist/legacy/build/pdf.mjs');
  let document;
  try {
    document = await getDocument({
      data: new Uint8Array(bytes),
      isEvalSupported: false,
      useSystemFonts: false,
      disableFontFace: true,
      verbosity: 0,
    }).promise;
  } catch {
    throw badRequest('This PDF could not be opened. It may be damaged or password-protected.');
  }
  try {
    const lines: string[] = [];
    for (let number = 1; number <= Math.min(document.numPages, 200); number += 1) {
      const page = await document.getPage(number);
      const content = await page.getTextContent();
      const items: PlacedText[] = [];
      for (const item of content.items) {
        if (!('str' in item)) continue;
        items.push({
          str: item.str,
          x: item.transform[4],
          y: item.transform[5],
          width: item.width,
          height: item.height,
        });
      }
      lines.push(...pdfLines(items));
      page.cleanup();
    }
    // A scan has pages but no text: only character recognition could read it.
    if (lines.join('').trim() === '') throw new ApiError(422, scanned);
    return lines.join('\n');
  } finally {
    void document.destroy();
  }
}

/**
 * Most a Word document's text part may unpack to. A tracker table of many hundred rows stays far
 * below it; a small upload that unpacks to gigabytes (a zip bomb) is stopped here, while it is
 * being read, whatever size its own header claims.
 */
export const MAX_DOCX_XML_BYTES = 16 * 1024 * 1024;

class TooLarge extends Error {}

/** Unpacks one entry as UTF-8 text, stopping as soon as it grows past the limit. */
async function boundedText(entry: FileEntry): Promise<string> {
  const chunks: Uint8Array[] = [];
  let size = 0;
  const writable = new WritableStream<Uint8Array>({
    write(chunk) {
      size += chunk.byteLength;
      if (size > MAX_DOCX_XML_BYTES) throw new TooLarge();
      chunks.push(chunk);
    },
  });
  await entry.getData(writable);
  return new TextDecoder('utf-8').decode(Buffer.concat(chunks, size));
}

export async function docxText(bytes: Buffer): Promise<string> {
  const reader = new ZipReader(new Uint8ArrayReader(new Uint8Array(bytes)));
  try {
    const entries = await reader.getEntries();
    const document = entries.find((entry) => entry.filename === 'word/document.xml');
    if (!document || document.directory) throw badRequest('This Word document has no text to read.');
    // Refused before unpacking when the header admits it; boundedText catches a header that lies.
    if (document.uncompressedSize > MAX_DOCX_XML_BYTES) throw new TooLarge();
    return docxLines(await boundedText(document)).join('\n');
  } catch (error) {
    if (error instanceof ApiError) throw error;
    if (error instanceof TooLarge || (error as { cause?: unknown })?.cause instanceof TooLarge)
      throw new ApiError(413, 'This Word document holds more text than a tracker export. Split it and try again.');
    throw badRequest('This Word document could not be opened. Save it as .docx and try again.');
  } finally {
    await reader.close();
  }
}

/**
 * The table text inside an uploaded tracker export, judged by its content rather than its name:
 * CSV, TSV and plain text as they are, Word (.docx) and PDF with their tables kept as rows, and a
 * photo of an hours sheet read with its columns kept apart.
 */
export async function importText(file: UploadedFile, photos: PhotoReader): Promise<string> {
  if (file.bytes.length === 0) throw badRequest('That file is empty.');
  if (isZip(file.bytes)) return docxText(file.bytes);
  if (isPdf(file.bytes)) return pdfText(file.bytes);
  if (isPicture(file.bytes)) return photos.read(file.bytes, { columns: true });
  const text = new TextDecoder('utf-8', { fatal: false }).decode(file.bytes).replace(/^\uFEFF/, '');
  // A binary file of some other kind: control characters a text export never holds.
  if (
    [...text.slice(0, 4000)].some(
      (char) => char.charCodeAt(0) < 9 || (char.charCodeAt(0) > 13 && char.charCodeAt(0) < 32),
    )
  )
    throw new ApiError(415, 'Use a PDF, Word (.docx), CSV, TSV or text export, or a photo of the table.');
  if (text.trim() === '') throw badRequest('That file is empty.');
  return text;
}
