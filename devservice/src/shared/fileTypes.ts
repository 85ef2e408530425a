/**
 * File types told by their first bytes, never by a name or a declared type: what an upload says it
 * is and what it is can differ, and only the bytes decide which reader may open it.
 */

const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const ZIP = Buffer.from([0x50, 0x4b, 0x03, 0x04]);

export const isJpeg = (bytes: Buffer) => bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff;
export const isPng = (bytes: Buffer) => bytes.subarray(0, 8).equals(PNG);
export const isWebp = (bytes: Buffer) =>
  bytes.toString('latin1', 0, 4) === 'RIFF' && bytes.toString('latin1', 8, 12) === 'WEBP';
export const isGif = (bytes: Buffer) => /^GIF8[79]a/.test(bytes.toString('latin1', 0, 6));
/** HEIC and HEIF share the ISO media box header. */
export const isHeif = (bytes: Buffer) => bytes.toString('latin1', 4, 8) === 'ftyp';
/** The pictures a photo reader takes: JPEG, PNG and WebP. */
export const isPicture = (bytes: Buffer) => isJpeg(bytes) || isPng(bytes) || isWebp(bytes);

export const isZip = (bytes: Buffer) => bytes.subarray(0, 4).equals(ZIP);
export const isPdf = (bytes: Buffer) => bytes.toString('latin1', 0, 5) === '%PDF-';
