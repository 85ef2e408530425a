import { createHash } from 'node:crypto';
import { badRequest } from '../http.js';
import { isPng } from './fileTypes.js';

/** A drawn signature is a few kilobytes; anything near this is not a signature. */
export const MAX_SIGNATURE_BYTES = 512 * 1024;

/** What is kept of one signing: the drawn image, who, when, and what exactly was signed. */
export interface SignatureRecord {
  signer_name: string;
  signed_at: string;
  /** SHA-256 (hex) of the signed document's bytes or canonical text, so a later change shows. */
  document_sha256: string;
  image_png: Buffer;
}

export const sha256Hex = (content: string | Uint8Array) => createHash('sha256').update(content).digest('hex');

/**
 * Reads the pad's `data:image/png;base64,…` into bytes. The bytes decide, not the prefix: a data
 * URL that is not a PNG, or is far larger than any signature, is refused with a sentence.
 */
export function signatureImage(dataUrl: unknown): Buffer {
  if (typeof dataUrl !== 'string' || !dataUrl.startsWith('data:image/png;base64,')) {
    throw badRequest('Draw a signature first.');
  }
  const base64 = dataUrl.slice('data:image/png;base64,'.length);
  if (base64.length > Math.ceil((MAX_SIGNATURE_BYTES * 4) / 3) + 4)
    throw badRequest('That signature image is too large.');
  const bytes = Buffer.from(base64, 'base64');
  if (!isPng(bytes)) throw badRequest('That signature is not a PNG image.');
  return bytes;
}

/** One signing, checked: a name is required, and the digest binds the signature to the content signed. */
export function signatureRecord(input: {
  signerName: unknown;
  dataUrl: unknown;
  document: string | Uint8Array;
  now?: Date;
}): SignatureRecord {
  const name = typeof input.signerName === 'string' ? input.signerName.trim() : '';
  if (!name) throw badRequest('Type the name of the person signing.');
  if (name.length > 200) throw badRequest('That name is too long.');
  return {
    signer_name: name,
    signed_at: (input.now ?? new Date()).toISOString(),
    document_sha256: sha256Hex(input.document),
    image_png: signatureImage(input.dataUrl),
  };
}
