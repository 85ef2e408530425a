import { ApiError } from '../http.js';
import { isHeif, isJpeg, isPdf, isPng, isWebp, isZip } from '../shared/fileTypes.js';

/** Largest document the vault keeps: a long scanned record fits, a video does not. */
export const MAX_DOCUMENT_BYTES = 20 * 1024 * 1024;

export interface Sniffed {
  file_type: string;
  mime: string;
  is_image: boolean;
}

const OLE = Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);

/** A web page, whatever it is called: markup a browser would run if it were ever shown inline. */
function looksLikeMarkup(head: string): boolean {
  return /^\s*(<!doctype\s+html|<html|<head|<body|<script|<svg|<\?xml|<iframe)/i.test(head);
}

/**
 * What an upload is, by its bytes; the name and the declared type are not asked. A web page or
 * any file the vault does not keep is refused with a sentence, so nothing stored can later be
 * opened as something else.
 */
export function sniffDocument(bytes: Buffer): Sniffed {
  if (bytes.length === 0) throw new ApiError(400, 'That file is empty.');
  if (bytes.length > MAX_DOCUMENT_BYTES) throw new ApiError(413, 'That file is larger than 20 MB.');
  if (isPdf(bytes)) return { file_type: 'pdf', mime: 'application/pdf', is_image: false };
  if (isPng(bytes)) return { file_type: 'png', mime: 'image/png', is_image: true };
  if (isJpeg(bytes)) return { file_type: 'jpeg', mime: 'image/jpeg', is_image: true };
  if (isWebp(bytes)) return { file_type: 'webp', mime: 'image/webp', is_image: true };
  if (isHeif(bytes)) return { file_type: 'heic', mime: 'image/heic', is_image: false };
  if (isZip(bytes) && bytes.includes('word/'))
    return {
      file_type: 'docx',
      mime: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document',
      is_image: false,
    };
  if (bytes.subarray(0, 8).equals(OLE)) return { file_type: 'doc', mime: 'application/msword', is_image: false };
  const head = new TextDecoder('utf-8', { fatal: false }).decode(bytes.subarray(0, 4096)).replace(/^\uFEFF/, '');
  if (looksLikeMarkup(head))
    throw new ApiError(415, 'That file is a web page. Upload a PDF, Word, text or image file.');
  const binary = [...head].some((char) => {
    const code = char.charCodeAt(0);
    return code === 0xfffd || code < 9 || (code > 13 && code < 32);
  });
  if (binary) throw new ApiError(415, 'That kind of file cannot be kept here. Upload a PDF, Word, text or image file.');
  return { file_type: 'txt', mime: 'text/plain; charset=utf-8', is_image: false };
}
