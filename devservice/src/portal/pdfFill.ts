import { PDFDocument, rgb, StandardFonts } from 'pdf-lib';
import { badRequest, type Fields } from '../http.js';
import { signatureRecord } from '../shared/signatures.js';

export interface PdfField {
  id: string;
  page: number;
  x: number;
  y: number;
  w: number;
  h: number;
  type: 'text' | 'date' | 'checkbox' | 'signature';
  label: string;
  value: string | boolean;
}

export const MAX_FIELDS = 200;
const TYPES = new Set(['text', 'date', 'checkbox', 'signature']);
const fraction = (v: unknown) => typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= 1;

/** The builder's fields, checked: each inside its page, of a known type, with short text. */
export function checkFields(raw: unknown, pageCount: number): PdfField[] {
  if (!Array.isArray(raw)) throw badRequest('"fields" must be a list.');
  if (raw.length > MAX_FIELDS) throw badRequest(`A form holds at most ${MAX_FIELDS} fields.`);
  const seen = new Set<string>();
  return raw.map((item: unknown) => {
    const f = (item ?? {}) as Fields;
    const id = typeof f.id === 'string' ? f.id : '';
    if (!/^[A-Za-z0-9_-]{1,40}$/.test(id) || seen.has(id)) throw badRequest('Each field needs its own id.');
    seen.add(id);
    const type = typeof f.type === 'string' && TYPES.has(f.type) ? (f.type as PdfField['type']) : 'text';
    if (!Number.isInteger(f.page) || (f.page as number) < 0 || (f.page as number) >= pageCount)
      throw badRequest('A field is on a page the form does not have.');
    if (
      ![f.x, f.y, f.w, f.h].every(fraction) ||
      (f.x as number) + (f.w as number) > 1.0001 ||
      (f.y as number) + (f.h as number) > 1.0001
    ) {
      throw badRequest('A field must stay on its page.');
    }
    const label = typeof f.label === 'string' ? f.label.slice(0, 200) : '';
    const value = type === 'checkbox' ? f.value === true : typeof f.value === 'string' ? f.value.slice(0, 2000) : '';
    return {
      id,
      page: f.page as number,
      x: f.x as number,
      y: f.y as number,
      w: f.w as number,
      h: f.h as number,
      type,
      label,
      value,
    };
  });
}

/** Opens an uploaded PDF, or says in a sentence why it cannot be a form. */
export async function readPdf(bytes: Uint8Array): Promise<PDFDocument> {
  try {
    return await PDFDocument.load(bytes, { updateMetadata: false });
  } catch {
    throw badRequest('That PDF cannot be opened. If it is password-protected, save an unprotected copy first.');
  }
}

/**
 * Writes the client's answers onto the pages and flattens the result, so the stored copy is a
 * plain document: what was filled cannot be edited afterwards, and a drawn signature is an image
 * bound (by its record's digest) to the original the client was shown.
 */
export async function fillPdf(
  original: Uint8Array,
  fields: PdfField[],
  values: Fields,
  signer: { name: string; signatureDataUrl: unknown },
): Promise<{ bytes: Uint8Array; signatureDigest: string | null }> {
  const doc = await readPdf(original);
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const pages = doc.getPages();
  let signatureDigest: string | null = null;
  for (const field of fields) {
    const page = pages[field.page];
    if (!page) continue;
    const { width, height } = page.getSize();
    const box = {
      x: field.x * width,
      y: height - (field.y + field.h) * height,
      w: field.w * width,
      h: field.h * height,
    };
    const value = values[field.id];
    if (field.type === 'signature') {
      if (!signer.signatureDataUrl) continue;
      const record = signatureRecord({ signerName: signer.name, dataUrl: signer.signatureDataUrl, document: original });
      signatureDigest = record.document_sha256;
      const image = await doc.embedPng(record.image_png).catch(() => {
        throw badRequest('That signature image cannot be read. Clear it and sign again.');
      });
      const scale = Math.min(box.w / image.width, box.h / image.height);
      page.drawImage(image, { x: box.x, y: box.y, width: image.width * scale, height: image.height * scale });
    } else if (field.type === 'checkbox') {
      if (value === true)
        page.drawText('X', { x: box.x + 1, y: box.y + 1, size: Math.max(6, box.h * 0.9), font, color: rgb(0, 0, 0) });
    } else if (typeof value === 'string' && value.trim()) {
      // Helvetica covers Latin-1 only; other characters are replaced rather than failing the whole form.
      const text = value.slice(0, 2000).replace(/[^\x20-\x7e\xa0-\xff]/g, '?');
      const size = Math.max(6, Math.min(12, box.h * 0.75));
      page.drawText(text, {
        x: box.x + 2,
        y: box.y + (box.h - size) / 2 + 1,
        size,
        font,
        color: rgb(0, 0, 0),
        maxWidth: box.w - 4,
      });
    }
  }
  try {
    doc.getForm().flatten();
  } catch {
    // A PDF without interactive fields has nothing to flatten.
  }
  return { bytes: await doc.save(), signatureDigest };
}
