import type { FastifyReply } from 'fastify';
import { PDFDocument, StandardFonts } from 'pdf-lib';
import { attachment } from '../documents/store.js';
import { textPdf } from '../agent/pdf.js';
import { ApiError } from '../http.js';
import type { RequestRow } from './signatures.js';

/** The document as sent: the uploaded PDF, or the template's wording set on a page. */
export async function requestPdf(row: Pick<RequestRow, 'pdf' | 'title' | 'body_text'>): Promise<Uint8Array> {
  return row.pdf ? new Uint8Array(row.pdf) : textPdf(row.title, row.body_text ?? '');
}

/**
 * The signed copy: the document as sent with a certificate page naming the signer, the time,
 * the digest of what was signed and the drawn signature, so the copy can be checked later.
 */
export async function signedPdf(
  row: Pick<RequestRow, 'pdf' | 'title' | 'body_text' | 'document_sha256'>,
  signer: { name: string; image: Buffer | null; signedAt: string },
): Promise<Buffer> {
  let doc: PDFDocument;
  try {
    doc = await PDFDocument.load(await requestPdf(row), { ignoreEncryption: false });
  } catch {
    throw new ApiError(422, 'This document could not be opened to attach the signature.');
  }
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([612, 792]);
  const line = (value: string, y: number, size = 11) =>
    page.drawText(value.replace(/[^\x20-\x7e]/g, '?'), { x: 56, y, size, font });
  line('Signature certificate', 720, 15);
  line(`Document: ${row.title}`, 690);
  line(`Signed by: ${signer.name || '(drawn signature)'}`, 672);
  line(`Signed at (UTC): ${signer.signedAt}`, 654);
  line(`SHA-256 of the document signed: ${row.document_sha256}`, 636, 8);
  if (signer.image) {
    let image;
    try {
      image = await doc.embedPng(signer.image);
    } catch {
      throw new ApiError(400, 'That signature image could not be read. Draw it again.');
    }
    const scale = Math.min(1, 260 / image.width, 80 / image.height);
    page.drawImage(image, { x: 56, y: 540, width: image.width * scale, height: image.height * scale });
  }
  return Buffer.from(await doc.save());
}

/** The document as sent, or its signed copy (made now for a signing recorded without one). */
export async function requestFile(row: RequestRow, signed: boolean): Promise<Buffer> {
  if (signed) {
    if (row.status !== 'signed' || !row.signed_at) throw new ApiError(404, 'This document has not been signed yet.');
    return (
      row.signed_pdf ??
      (await signedPdf(row, { name: row.signer_name ?? '', image: row.signature_png, signedAt: row.signed_at }))
    );
  }
  return Buffer.from(await requestPdf(row));
}

/** A PDF handed over as a download, never shown in the page it was asked from. */
export const pdfReply = (reply: FastifyReply, name: string, bytes: Buffer | Uint8Array) =>
  reply
    .type('application/pdf')
    .header('content-disposition', attachment(name))
    .header('x-content-type-options', 'nosniff')
    .header('cache-control', 'no-store')
    .send(Buffer.from(bytes));
