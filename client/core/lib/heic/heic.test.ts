import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { asJpegIfHeic, isHeic, NOT_CONVERTED } from './heic';
import { decodeHeic } from './heicDecode';

/** A 48 × 32 gradient from a phone-style encoder: red = 5·x, green = 8·y, blue = 120. */
const fixture = readFileSync(path.resolve(__dirname, 'fixtures/photo.heic'));
const heicFile = (name = 'IMG_0412.HEIC', type = '') => new File([fixture], name, { type });

afterEach(() => vi.unstubAllGlobals());

it('decodes the primary picture of a HEIC photo to its pixels', async () => {
  const pixels = await decodeHeic(new Uint8Array(fixture));
  expect([pixels.width, pixels.height]).toEqual([48, 32]);
  // Lossy coding moves each channel a little, never far.
  for (const [x, y] of [
    [20, 10],
    [40, 25],
  ] as const) {
    const offset = (y * 48 + x) * 4;
    const [r, g, b, a] = Array.from(pixels.data.slice(offset, offset + 4));
    expect(Math.abs(r! - 5 * x)).toBeLessThan(12);
    expect(Math.abs(g! - 8 * y)).toBeLessThan(12);
    expect(Math.abs(b! - 120)).toBeLessThan(12);
    expect(a).toBe(255);
  }
});

describe('which files are HEIC', () => {
  it.each([
    ['by name', heicFile('scan.heif'), true],
    ['by type', heicFile('upload', 'image/heic'), true],
    ['by the brand inside, whatever the name', heicFile('intake page.jpg', 'image/jpeg'), true],
    ['a JPEG', new File([new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 16, 74, 70, 73, 70, 0, 1])], 'a.jpg'), false],
    ['a tiny file', new File(['hi'], 'note.png'), false],
  ])('%s', async (_, file, expected) => {
    expect(await isHeic(file)).toBe(expected);
  });
});

it.each([
  ['at the default quality', {}, 0.9],
  ['at the quality asked for', { quality: 0.92 }, 0.92],
])('turns a HEIC photo into a JPEG named after it, from the decoded pixels, %s', async (_, options, quality) => {
  const seen: [number, number, number][] = [];
  const jpeg = await asJpegIfHeic(heicFile(), {
    ...options,
    decode: decodeHeic,
    encode: async (pixels, asked) => {
      seen.push([pixels.width, pixels.height, asked]);
      return new Blob([new Uint8Array([0xff, 0xd8, 0xff])], { type: 'image/jpeg' });
    },
  });
  expect(jpeg.name).toBe('IMG_0412.jpg');
  expect(jpeg.type).toBe('image/jpeg');
  expect(seen).toEqual([[48, 32, quality]]);
});

it('leaves other photos as they are', async () => {
  const png = new File([new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0, 0, 0, 0, 0])], 'page.png', { type: 'image/png' });
  const decode = vi.fn();
  expect(await asJpegIfHeic(png, { decode })).toBe(png);
  expect(decode).not.toHaveBeenCalled();
});

it('refuses a damaged HEIC with a sentence and uploads nothing', async () => {
  const fetch = vi.fn();
  vi.stubGlobal('fetch', fetch);
  const damaged = new File([fixture.subarray(0, 200)], 'IMG_0413.heic');
  await expect(asJpegIfHeic(damaged, { decode: decodeHeic, encode: vi.fn() })).rejects.toThrow(NOT_CONVERTED);
  expect(fetch).not.toHaveBeenCalled();
});
