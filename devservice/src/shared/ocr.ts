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
  /** With columns, words far apart on one line are separated by a tab, so a photographed table reads as rows of cells. */
  read(bytes: Buffer, options?: { columns?: boolean }): Promise<string>;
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
    async read(bytes, options = {}) {
      checkSize(bytes);
      let words: string;
      try {
        const { data } = await (await started()).recognize(bytes, {}, { text: true, blocks: options.columns === true });
        words = options.columns
          ? columnText(
              (data.blocks ?? []).flatMap((block) =>
                block.paragraphs.flatMap((paragraph) => paragraph.lines.flatMap((line) => line.words)),
              ),
            )
          : data.text;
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
