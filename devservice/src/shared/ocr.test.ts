import { readFileSync } from 'node:fs';
import { imageSize } from 'image-size';
import sharp from 'sharp';
import { afterEach, describe, expect, it } from 'vitest';
import { ApiError } from '../http.js';
import {
  boundedForReading,
  OCR_MAX_PIXELS,
  MAX_PENDING_PER_ACCOUNT,
  PHOTO_BUSY,
  PHOTO_TOO_SLOW,
  type PhotoReader,
  photoReader,
} from './ocr.js';

const page = readFileSync(new URL('../chartimport/fixtures/intake-photo.png', import.meta.url));
const blank = (width: number, height: number) =>
  sharp({ create: { width, height, channels: 3, background: '#ffffff' } })
    .png({ compressionLevel: 1 })
    .toBuffer();

async function refusal(promise: Promise<unknown>): Promise<[number, string] | null> {
  try {
    await promise;
    return null;
  } catch (error) {
    return error instanceof ApiError ? [error.status, error.message] : [0, String(error)];
  }
}

let reader: PhotoReader | undefined;
afterEach(async () => {
  await reader?.close();
  reader = undefined;
});

describe('photo reading', () => {
  it.each([
    [5000, 4000],
    [16_000, 3000],
  ])('scales a %ix%i photo to the reading size, keeping its shape', async (width, height) => {
    const scaled = await boundedForReading(await blank(width, height), width, height);
    const size = imageSize(scaled);
    expect(size.width * size.height).toBeLessThanOrEqual(OCR_MAX_PIXELS);
    expect(size.width * size.height).toBeGreaterThan(OCR_MAX_PIXELS * 0.95);
    expect(size.width / size.height).toBeCloseTo(width / height, 1);
  });

  it('reads a photo within the reading size as it came', async () => {
    const small = await blank(1200, 1600);
    expect(await boundedForReading(small, 1200, 1600)).toBe(small);
  });

  it("holds each account's photos to a few at a time, and another account's apart", async () => {
    reader = photoReader();
    const mine = reader.forAccount(1);
    const queued = Array.from({ length: MAX_PENDING_PER_ACCOUNT }, () => mine.read(page));
    expect(await refusal(mine.read(page))).toEqual([429, PHOTO_BUSY]);
    const theirs = reader.forAccount(2).read(page);
    expect((await Promise.all([...queued, theirs])).every((text) => text.length > 20)).toBe(true);
    // Once read, the places are free again.
    expect((await mine.read(page)).length).toBeGreaterThan(20);
  }, 120_000);

  it('gives up on a photo that takes past the time limit', async () => {
    reader = photoReader(1);
    expect(await refusal(reader.read(page))).toEqual([422, PHOTO_TOO_SLOW]);
  }, 60_000);
});
