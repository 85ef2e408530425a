import { createRequire } from 'node:module';
import { imageSize } from 'image-size';
import sharp from 'sharp';
import { createWorker, OEM, type Worker } from 'tesseract.js';
import { ApiError } from '../http.js';

/** A phone camera's full-size photo is 12 to 48 megapixels; anything past this is not one page. */
export const MAX_PHOTO_PIXELS = 50_000_000;
const MAX_PHOTO_SIDE = 16_000;

export const PHOTO_TOO_LARGE =
  'That photo is too large to read (over 50 megapixels). Crop it to the page or take it at a lower resolution.';
export const PHOTO_UNREADABLE = 'That photo could not be opened. Take the photo again or choose another file.';
export const PHOTO_BUSY = 'Nuvo is still reading your other photos. Wait for them to finish, then try again.';
export const PHOTO_TOO_SLOW = 'Reading that photo took too long. Crop it to the page and try again.';

/**
 * Recognition works on at most this many pixels: a page's text stays legible at this size, and
 * reading time grows with pixels, so a larger photo is scaled down before it is read.
 */
export const OCR_MAX_PIXELS = 12_000_000;
/** Photos one account may have waiting or being read at once. */
export const MAX_PENDING_PER_ACCOUNT = 3;
export const READ_TIMEOUT_MS = 90_000;

export const PHOTO_NO_TEXT =
  'No readable text was found in that photo. Take a sharper, well-lit photo of the page or type what it says.';

// The language data ships inside an npm package, so nothing is fetched when a photo is read.
const english = createRequire(import.meta.url)('@tesseract.js-data/eng') as { langPath: string; gzip: boolean };

export interface PhotoReader {
  /** With columns, words far apart on one line are separated by a tab, so a photographed table reads as rows of cells. */
  read(bytes: Buffer, options?: { columns?: boolean; owner?: number }): Promise<string>;
  /** The same reader, counting each photo against this account's share of the queue. */
  forAccount(owner: number): PhotoReader;
  close(): Promise<void>;
}

export interface PlacedWord {
  text: string;
  bbox: { x0: number; y0: number; x1: number; y1: number };
}

/**
 * Recognised words as lines of a table: words whose middles sit within half a word's height of a
 * line's first word share that line, and a gap wider than a word's height (far more than the space
 * between words) becomes a tab. Works from all words at once, since recognition may cut one table
 * into several blocks, a column each.
 */
export function columnText(words: PlacedWord[]): string {
  const middle = (word: PlacedWord) => (word.bbox.y0 + word.bbox.y1) / 2;
  const height = (word: PlacedWord) => Math.max(1, word.bbox.y1 - word.bbox.y0);
  const rows: PlacedWord[][] = [];
  for (const word of words.filter((w) => w.text.trim() !== '').sort((a, b) => middle(a) - middle(b))) {
    const row = rows.at(-1);
    const first = row?.[0];
    if (row && first && Math.abs(middle(first) - middle(word)) <= height(first) / 2) row.push(word);
    else rows.push([word]);
  }
  return rows
    .map((row) => {
      let line = '';
      let end: number | null = null;
      for (const word of row.sort((a, b) => a.bbox.x0 - b.bbox.x0)) {
        if (end !== null) line += word.bbox.x0 - end > height(word) ? '\t' : ' ';
        line += word.text.trim();
        end = word.bbox.x1;
      }
      return line;
    })
    .join('\n');
}

/**
 * Reads the words on a photographed page. One recognition worker is started on the first photo
 * and kept for the next, since starting it costs about a second; it queues photos one at a time.
 */
export function photoReader(timeoutMs = READ_TIMEOUT_MS): PhotoReader {
  let worker: Promise<Worker> | null = null;
  const pending = new Map<number, number>();
  const started = () =>
    (worker ??= createWorker('eng', OEM.LSTM_ONLY, {
      langPath: english.langPath,
      gzip: english.gzip,
      cacheMethod: 'none',
    }).catch((error: unknown) => {
      worker = null;
      throw error;
    }));
  /** One recognition; one that runs past the time limit ends the worker (the next photo starts a new one). */
  async function recognise(image: Buffer, columns: boolean): Promise<string> {
    let words: string;
    let timer: NodeJS.Timeout | undefined;
    const running = started();
    const timeout = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new ApiError(422, PHOTO_TOO_SLOW)), timeoutMs);
    });
    try {
      const { data } = await Promise.race([
        running.then((w) => w.recognize(image, {}, { text: true, blocks: columns })),
        timeout,
      ]);
      words = columns
        ? columnText(
            (data.blocks ?? []).flatMap((block) =>
              block.paragraphs.flatMap((paragraph) => paragraph.lines.flatMap((line) => line.words)),
            ),
          )
        : data.text;
    } catch (error) {
      if (error instanceof ApiError && error.message === PHOTO_TOO_SLOW) {
        if (worker === running) worker = null;
        void running.then((w) => w.terminate()).catch(() => undefined);
        throw error;
      }
      throw new ApiError(422, PHOTO_UNREADABLE);
    } finally {
      clearTimeout(timer);
    }
    const text = words
      .replace(/[ \t]+\n/g, '\n')
      .replace(/\n{3,}/g, '\n\n')
      .trim();
    if (!/[\p{L}\p{N}]{2}/u.test(text)) throw new ApiError(422, PHOTO_NO_TEXT);
    return text;
  }

  const reader: PhotoReader = {
    async read(bytes, options = {}) {
      const { width, height } = checkSize(bytes);
      const owner = options.owner;
      if (owner !== undefined) {
        const waiting = pending.get(owner) ?? 0;
        if (waiting >= MAX_PENDING_PER_ACCOUNT) throw new ApiError(429, PHOTO_BUSY);
        pending.set(owner, waiting + 1);
      }
      try {
        return await recognise(await boundedForReading(bytes, width, height), options.columns === true);
      } finally {
        if (owner !== undefined) {
          const left = (pending.get(owner) ?? 1) - 1;
          if (left > 0) pending.set(owner, left);
          else pending.delete(owner);
        }
      }
    },
    forAccount(owner) {
      return { ...reader, read: (bytes, options = {}) => reader.read(bytes, { ...options, owner }) };
    },
    async close() {
      const running = worker;
      worker = null;
      if (running) await (await running.catch(() => null))?.terminate();
    },
  };
  return reader;
}

/** A picture over the reading size, scaled down (keeping its shape) and made grey, as PNG. */
export async function boundedForReading(bytes: Buffer, width: number, height: number): Promise<Buffer> {
  if (width * height <= OCR_MAX_PIXELS) return bytes;
  const scale = Math.sqrt(OCR_MAX_PIXELS / (width * height));
  try {
    return await sharp(bytes, { limitInputPixels: MAX_PHOTO_PIXELS })
      .resize({ width: Math.floor(width * scale), height: Math.floor(height * scale), fit: 'inside' })
      .greyscale()
      .png({ compressionLevel: 1 })
      .toBuffer();
  } catch {
    throw new ApiError(422, PHOTO_UNREADABLE);
  }
}

/** Refuses a picture too large to decode safely, judged from its header before any decoding. */
function checkSize(bytes: Buffer): { width: number; height: number } {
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
  return { width, height };
}
