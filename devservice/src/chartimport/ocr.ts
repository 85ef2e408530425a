import { createRequire } from 'node:module';
import { imageSize } from 'image-size';
import { createWorker, OEM, type Worker } from 'tesseract.js';
import { ApiError } from '../http.js';

/** A phone camera's full-size photo is 12 to 48 megapixels; anything past this is not one page. */
export const MAX_PHOTO_PIXELS = 50_000_000;
const MAX_PHOTO_SIDE = 16_000;

export const PHOTO_TOO_LARGE =
  'That photo is too large to read (over 50 megapixels). Crop it to the page or take it at a lower resolution.';
export const PHOTO_UNREADABLE = 'That photo could not be opened. Take the photo again or choose another file.';
export const PHOTO_NO_TEXT =
  'No readable text was found in that photo. Take a sharper, well-lit photo of the page or type what it says.';

// The language data ships inside an npm package, so nothing is fetched when a photo is read.
const english = createRequire(import.meta.url)('@tesseract.js-data/eng') as { langPath: string; gzip: boolean };

export interface PhotoReader {
  read(bytes: Buffer): Promise<string>;
  close(): Promise<void>;
}

/**
 * Reads the words on a photographed page. One recognition worker is started on the first photo
 * and kept for the next, since starting it costs about a second; it queues photos one at a time.
 */
export function photoReader(): PhotoReader {
  let worker: Promise<Worker> | null = null;
  const started = () =>
    (worker ??= createWorker('eng', OEM.LSTM_ONLY, {
      langPath: english.langPath,
      gzip: english.gzip,
      cacheMethod: 'none',
    }).catch((error: unknown) => {
      worker = null;
      throw error;
    }));
  return {
    async read(bytes) {
      checkSize(bytes);
      let words: string;
      try {
        words = (await (await started()).recognize(bytes)).data.text;
      } catch {
        throw new ApiError(422, PHOTO_UNREADABLE);
      }
      const text = words
        .replace(/[ \t]+\n/g, '\n')
        .replace(/\n{3,}/g, '\n\n')
        .trim();
      if (!/[\p{L}\p{N}]{2}/u.test(text)) throw new ApiError(422, PHOTO_NO_TEXT);
      return text;
    },
    async close() {
      const running = worker;
      worker = null;
      if (running) await (await running.catch(() => null))?.terminate();
    },
  };
}

/** Refuses a picture too large to decode safely, judged from its header before any decoding. */
function checkSize(bytes: Buffer): void {
  let width = 0;
  let height = 0;
  try {
    ({ width, height } = imageSize(bytes));
  } catch {
    throw new ApiError(422, PHOTO_UNREADABLE);
  }
  if (!width || !height) throw new ApiError(422, PHOTO_UNREADABLE);
  if (width * height > MAX_PHOTO_PIXELS || width > MAX_PHOTO_SIDE || height > MAX_PHOTO_SIDE)
    throw new ApiError(413, PHOTO_TOO_LARGE);
}
