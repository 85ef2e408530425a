import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ConvertOptions } from '../../core/lib/heic';
import { readImage } from './imageFiles';

// A plain function rather than a spy, so a refused conversion is seen only by the reader under test.
const converter = vi.hoisted(() => ({
  asked: [] as (ConvertOptions | undefined)[],
  answer: (): Promise<File> => Promise.reject(new Error('not set')),
}));
vi.mock('../../core/lib/heic', () => ({
  asJpegIfHeic: (_file: File, options?: ConvertOptions) => {
    converter.asked.push(options);
    return converter.answer();
  },
}));

const photo = () => new File([new Uint8Array([0, 0, 0, 24, 102, 116, 121, 112])], 'IMG_0412.HEIC', { type: 'image/heic' });

beforeEach(() => {
  converter.asked = [];
});

describe('an iPhone photo in the composer', () => {
  it('is converted to a JPEG at quality 0.92, saying so while it runs', async () => {
    converter.answer = async () => new File([new Uint8Array([0xff, 0xd8, 0xff])], 'IMG_0412.jpg', { type: 'image/jpeg' });
    const converting = vi.fn();
    const image = await readImage(photo(), converting);
    expect(converter.asked).toEqual([{ quality: 0.92 }]);
    expect(converting.mock.calls).toEqual([[true], [false]]);
    expect(image).toMatchObject({ name: 'IMG_0412.jpg', mimeType: 'image/jpeg' });
    expect(image.dataUrl).toMatch(/^data:image\/jpeg;base64,/);
  });

  it('keeps the original when this device cannot convert it', async () => {
    converter.answer = async () => {
      throw new Error('not decoded');
    };
    const image = await readImage(photo());
    expect(image).toMatchObject({ name: 'IMG_0412.HEIC', mimeType: 'image/heic' });
  });
});
