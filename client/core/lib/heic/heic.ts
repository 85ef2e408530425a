import { phrase, translate } from '../../i18n';
import type { Pixels } from './heicDecode';

export type Decoder = (bytes: Uint8Array) => Promise<Pixels>;
export type Encoder = (pixels: Pixels, quality: number) => Promise<Blob>;

/** Documents and forms: small files whose text still reads cleanly. */
export const DEFAULT_JPEG_QUALITY = 0.9;

export interface ConvertOptions {
  /** JPEG quality from 0 to 1. */
  quality?: number;
  decode?: Decoder;
  encode?: Encoder;
}

export const NOT_CONVERTED = phrase(
  'This photo could not be converted. Take it again as a JPEG or a screenshot, or paste its text instead.',
);

/** HEIC and HEIF are told by their name, their type, or the brand at the start of the file. */
export async function isHeic(file: File): Promise<boolean> {
  if (/\.(heic|heif)$/i.test(file.name) || /^image\/hei[cf]/.test(file.type)) return true;
  const head = new Uint8Array(await file.slice(4, 12).arrayBuffer());
  const box = String.fromCharCode(...head);
  return box.startsWith('ftyp') && ['heic', 'heix', 'hevc', 'hevx', 'mif1', 'msf1'].includes(box.slice(4));
}

function decodeInWorker(bytes: Uint8Array): Promise<Pixels> {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./heic.worker.ts', import.meta.url), { type: 'module' });
    const finish = () => worker.terminate();
    worker.onmessage = (event: MessageEvent<{ ok: boolean; pixels?: Pixels }>) => {
      finish();
      if (event.data.ok && event.data.pixels) resolve(event.data.pixels);
      else reject(new Error('not decoded'));
    };
    worker.onerror = () => {
      finish();
      reject(new Error('worker failed'));
    };
    worker.postMessage(bytes, [bytes.buffer]);
  });
}

function encodeJpeg({ width, height, data }: Pixels, quality: number): Promise<Blob> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) return Promise.reject(new Error('no canvas'));
  context.putImageData(new ImageData(new Uint8ClampedArray(data), width, height), 0, 0);
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('not encoded'))), 'image/jpeg', quality),
  );
}

/**
 * A HEIC photo as a JPEG the service can read, made on this device; any other file as it is.
 * A file that cannot be converted is refused with a sentence rather than sent in a form nothing reads.
 */
export async function asJpegIfHeic(
  file: File,
  { quality = DEFAULT_JPEG_QUALITY, decode = decodeInWorker, encode = encodeJpeg }: ConvertOptions = {},
): Promise<File> {
  if (!(await isHeic(file))) return file;
  try {
    const pixels = await decode(new Uint8Array(await file.arrayBuffer()));
    const jpeg = await encode(pixels, quality);
    return new File([jpeg], `${file.name.replace(/\.(heic|heif)$/i, '') || 'photo'}.jpg`, { type: 'image/jpeg' });
  } catch {
    throw new Error(translate(NOT_CONVERTED));
  }
}
