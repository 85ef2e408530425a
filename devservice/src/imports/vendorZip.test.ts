import { TextReader, Uint8ArrayReader, Uint8ArrayWriter, ZipWriter } from '@zip.js/zip.js';
import { describe, expect, it } from 'vitest';
import { ApiError } from '../http.js';
import { EXPORT_TOO_LARGE, readVendorZip, UNPACK_LIMITS } from './vendorZip.js';

const CSV = 'First Name,Last Name\nAva,Lind\n';

async function zipOf(entries: [string, string | Uint8Array][]): Promise<Uint8Array> {
  const writer = new ZipWriter(new Uint8ArrayWriter());
  for (const [name, body] of entries) {
    await writer.add(name, typeof body === 'string' ? new TextReader(body) : new Uint8ArrayReader(body));
  }
  return writer.close();
}

async function refusal(promise: Promise<unknown>): Promise<[number, string] | null> {
  try {
    await promise;
    return null;
  } catch (error) {
    return error instanceof ApiError ? [error.status, error.message] : [0, String(error)];
  }
}

const small = { indexBytes: 64 * 1024, entryBytes: 256 * 1024, totalBytes: 600 * 1024 };
const zeros = (n: number) => new Uint8Array(n);

describe('an export that unpacks to more than it should', () => {
  it.each([
    ['an index over its cap', [['clients.csv', `${CSV}${'x'.repeat(70 * 1024)}`]]],
    [
      'one document over its cap',
      [
        ['clients.csv', CSV],
        ['Clients/Ava Lind/a.pdf', zeros(300 * 1024)],
      ],
    ],
    [
      'documents that together pass the whole cap',
      [0, 1, 2].map((i) => [`Clients/Ava Lind/${i}.pdf`, zeros(250 * 1024)]).concat([['clients.csv', CSV]]),
    ],
  ] as [string, [string, string | Uint8Array][]][])('is refused: %s', async (_case, entries) => {
    const zip = await zipOf(entries);
    expect(zip.length).toBeLessThan(20 * 1024);
    expect(await refusal(readVendorZip(zip, '', small))).toEqual([413, EXPORT_TOO_LARGE]);
  });

  it('is refused with the real caps from a few kilobytes, before unpacking it all', async () => {
    const zip = await zipOf([['clients.csv', zeros(UNPACK_LIMITS.indexBytes + 1)]]);
    expect(zip.length).toBeLessThan(64 * 1024);
    expect(await refusal(readVendorZip(zip, ''))).toEqual([413, EXPORT_TOO_LARGE]);
  });

  it('reads one within the caps, with long names and fields cut rather than echoed whole', async () => {
    const long = 'N'.repeat(5000);
    const zip = await zipOf([
      ['clients.csv', `First Name,Last Name,Email\n${long},Lind,a@b.test\n`],
      [`Clients/${long} Lind/${'f'.repeat(3000)}.txt`, 'x'],
    ]);
    const review = await readVendorZip(zip, '', small);
    expect(review.clients).toHaveLength(1);
    expect(review.clients[0]?.first_name.length).toBeLessThanOrEqual(200);
    expect(review.clients[0]?.last_name).toBe('Lind');
  });
});
