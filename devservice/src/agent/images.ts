import { badRequest, type Fields } from '../http.js';
import { isGif, isHeif, isJpeg, isPng, isWebp } from '../shared/fileTypes.js';

export const MAX_IMAGES = 3;
export const MAX_IMAGE_BYTES = 8 * 1024 * 1024;

export interface ChatImage {
  mimeType: string;
  bytes: number;
}

/** The types the chat takes, each told by the first bytes of the file as well as by its label. */
const SIGNATURES: Record<string, (head: Buffer) => boolean> = {
  'image/png': isPng,
  'image/jpeg': isJpeg,
  'image/gif': isGif,
  'image/webp': isWebp,
  'image/heic': isHeif,
  'image/heif': isHeif,
};

const LABELS: Record<string, string> = {
  'image/png': 'PNG',
  'image/jpeg': 'JPEG',
  'image/gif': 'GIF',
  'image/webp': 'WebP',
  'image/heic': 'HEIC',
  'image/heif': 'HEIF',
};

const DATA_URL = /^data:([a-z0-9.+-]+\/[a-z0-9.+-]+);base64,([A-Za-z0-9+/]*={0,2})$/i;

/**
 * The chat's "imageAttachments", checked: an array of at most three images of a known type, each
 * a base64 data URL whose declared type and first bytes agree, none over 8 MB. Only the type and
 * size are kept; the pictures themselves go no further than this check.
 */
export function chatImages(fields: Fields): ChatImage[] {
  const value = fields.imageAttachments;
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw badRequest('"imageAttachments" must be a list.');
  if (value.length > MAX_IMAGES) throw badRequest('Attach at most 3 images to one message.');
  return value.map((item: unknown, index) => {
    const n = index + 1;
    if (!item || typeof item !== 'object' || Array.isArray(item)) throw badRequest(`Image ${n} could not be read.`);
    const { mimeType, dataUrl } = item as Fields;
    const type = typeof mimeType === 'string' ? mimeType.trim().toLowerCase() : '';
    const check = SIGNATURES[type];
    if (!check) throw badRequest(`Image ${n} is not a PNG, JPEG, GIF, WebP or HEIC image.`);
    const match = typeof dataUrl === 'string' ? DATA_URL.exec(dataUrl) : null;
    if (!match || match[1]?.toLowerCase() !== type) throw badRequest(`Image ${n} could not be read.`);
    const encoded = match[2] ?? '';
    // The decoded size, known before decoding anything.
    const bytes = Math.floor((encoded.length * 3) / 4) - (encoded.endsWith('==') ? 2 : encoded.endsWith('=') ? 1 : 0);
    if (bytes > MAX_IMAGE_BYTES) throw badRequest('Image is too large. Please use an image under 8 MB.');
    if (bytes === 0 || !check(Buffer.from(encoded.slice(0, 24), 'base64'))) {
      throw badRequest(`Image ${n} is not a PNG, JPEG, GIF, WebP or HEIC image.`);
    }
    return { mimeType: type, bytes };
  });
}

/** What the reply says first when images came along: what arrived, and that it was not looked at. */
export function imagesReceived(images: readonly ChatImage[]): string {
  const kinds = [...new Set(images.map((i) => LABELS[i.mimeType] ?? 'image'))].join(', ');
  const what = images.length === 1 ? `1 image (${kinds})` : `${images.length} images (${kinds})`;
  return `I received ${what}. I can't view images here, so this answer is built from your words only; tell me what the image shows if it matters.\n\n`;
}
