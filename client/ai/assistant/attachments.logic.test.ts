import { describe, expect, it } from 'vitest';
import { admitImages, MAX_IMAGE_BYTES, messageText } from './attachments.logic';

const MB = 1024 * 1024;
const file = (name: string, type: string, size = 1000) => ({ name, type, size });

describe('which files join the composer', () => {
  it.each([
    ['a PNG', [file('a.png', 'image/png')], 0, ['a.png'], null],
    ['an iPhone photo known only by its name', [file('IMG_1.HEIC', '')], 0, ['IMG_1.HEIC'], null],
    ['a PDF', [file('a.pdf', 'application/pdf')], 0, [], 'Only images can be attached.'],
    ['an SVG named as a picture but typed as text', [file('a.png', 'text/plain')], 0, [], 'Only images can be attached.'],
    ['an image of exactly 8 MB', [file('big.jpg', 'image/jpeg', MAX_IMAGE_BYTES)], 0, ['big.jpg'], null],
    ['a 9 MB image', [file('huge.jpg', 'image/jpeg', 9 * MB)], 0, [], 'Image is too large. Please use an image under 8 MB.'],
    [
      'four at once',
      ['1', '2', '3', '4'].map((n) => file(`${n}.png`, 'image/png')),
      0,
      ['1.png', '2.png', '3.png'],
      'You can attach up to 3 images to one message.',
    ],
    ['a fourth after three', [file('4.png', 'image/png')], 3, [], 'You can attach up to 3 images to one message.'],
    [
      'a bad file among good ones, the good ones kept',
      [file('a.png', 'image/png'), file('notes.docx', 'application/msword'), file('b.gif', 'image/gif')],
      1,
      ['a.png', 'b.gif'],
      'Only images can be attached.',
    ],
  ])('%s', (_name, files, attached, taken, refusal) => {
    const answer = admitImages(files, attached);
    expect(answer.take.map((f) => f.name)).toEqual(taken);
    expect(answer.refusal).toBe(refusal);
  });
});

describe('the text sent', () => {
  const PROMPT = 'Please describe what is visible in this image and help me think through any clinically relevant details.';
  it.each([
    ['', 1, PROMPT],
    ['   ', 2, PROMPT],
    ['  What do you see?  ', 1, 'What do you see?'],
    ['', 0, ''],
  ])('%j with %i images sends %j', (draft, images, sent) => {
    expect(messageText(draft, images, PROMPT)).toBe(sent);
  });
});
