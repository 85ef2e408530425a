import { describe, expect, it } from 'vitest';
import { isHeic, pictureSource, scaledSize } from './picture';

describe('profile picture size', () => {
  it.each([
    [4000, 1000, 320, 80],
    [1000, 4000, 80, 320],
    [200, 100, 200, 100],
    [320, 320, 320, 320],
    [3024, 4032, 240, 320],
    [5000, 3, 320, 1],
  ])('%i × %i is drawn at %i × %i', (width, height, w, h) => {
    expect(scaledSize(width, height)).toEqual({ width: w, height: h });
  });
});

describe('what the picture card accepts and shows', () => {
  it.each([
    [{ type: 'image/heic', name: 'IMG_0001.HEIC' }, true],
    [{ type: '', name: 'portrait.heif' }, true],
    [{ type: 'image/heif-sequence', name: 'burst' }, true],
    [{ type: 'image/jpeg', name: 'me.jpg' }, false],
  ])('%j is HEIC: %s', (file, heic) => expect(isHeic(file)).toBe(heic));

  it.each([
    ['data:image/jpeg;base64,/9j/AA==', true],
    ['https://tracker.example/pixel.gif', false],
    ['data:image/svg+xml;base64,PHN2Zz4=', false],
    [null, false],
  ])('%s is shown: %s', (value, shown) => expect(pictureSource(value) !== undefined).toBe(shown));
});
