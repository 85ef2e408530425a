import { describe, expect, it } from 'vitest';
import { MAX_SIGNATURE_BYTES, sha256Hex, signatureImage, signatureRecord } from './signatures.js';

const PNG_HEAD = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);
const pngUrl = (bytes: Buffer) => `data:image/png;base64,${bytes.toString('base64')}`;

describe('drawn signatures', () => {
  it.each([
    ['not text', 42, 'Draw a signature first.'],
    ['another image type', 'data:image/jpeg;base64,/9j/4AAQ', 'Draw a signature first.'],
    [
      'a PNG prefix over other bytes',
      `data:image/png;base64,${Buffer.from('<svg onload=x>').toString('base64')}`,
      'That signature is not a PNG image.',
    ],
    [
      'far too large',
      pngUrl(Buffer.concat([PNG_HEAD, Buffer.alloc(MAX_SIGNATURE_BYTES)])),
      'That signature image is too large.',
    ],
  ])('refuses %s', (_case, input, sentence) => {
    expect(() => signatureImage(input)).toThrow(sentence);
  });

  it('keeps the image, the trimmed signer and a digest of exactly what was signed', () => {
    const record = signatureRecord({
      signerName: '  Ana Ruiz ',
      dataUrl: pngUrl(PNG_HEAD),
      document: 'Goal 1: PHQ-9 below 10',
      now: new Date('2026-12-14T08:00:00Z'),
    });
    expect(record).toMatchObject({ signer_name: 'Ana Ruiz', signed_at: '2026-12-14T08:00:00.000Z' });
    expect(record.image_png.equals(PNG_HEAD)).toBe(true);
    expect(record.document_sha256).toBe(sha256Hex('Goal 1: PHQ-9 below 10'));
    expect(record.document_sha256).not.toBe(sha256Hex('Goal 1: PHQ-9 below 12'));
  });

  it('needs a name', () => {
    expect(() => signatureRecord({ signerName: '  ', dataUrl: pngUrl(PNG_HEAD), document: 'x' })).toThrow(
      'Type the name of the person signing.',
    );
  });
});
