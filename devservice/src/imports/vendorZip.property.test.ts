import { TextReader, Uint8ArrayWriter, ZipWriter } from '@zip.js/zip.js';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { ApiError } from '../http.js';
import { fuzzRuns } from '../shared/fuzzRuns.js';
import { readVendorZip } from './vendorZip.js';

const small = { indexBytes: 64 * 1024, entryBytes: 256 * 1024, totalBytes: 600 * 1024 };

async function validZip(): Promise<Uint8Array> {
  const writer = new ZipWriter(new Uint8ArrayWriter());
  await writer.add('clients.csv', new TextReader('First Name,Last Name\nAva,Lind\nBen,Okafor\n'));
  await writer.add('Clients/Ava Lind/intake.txt', new TextReader('Intake notes'));
  await writer.add('Clients/Ben Okafor/Psychotherapy Note.txt', new TextReader('kept out'));
  return writer.close();
}

/** Read, or refused with a status and a sentence; any other failure is a fault. */
async function readsOrRefuses(bytes: Uint8Array, password: string): Promise<void> {
  try {
    await readVendorZip(bytes, password, small);
  } catch (error) {
    if (!(error instanceof ApiError)) throw error;
    expect([400, 413, 422]).toContain(error.status);
    expect(error.message.length).toBeGreaterThan(0);
  }
}

describe('any chart export upload', () => {
  it('a real export with bytes changed here and there is read or refused with a sentence', async () => {
    const zip = await validZip();
    await fc.assert(
      fc.asyncProperty(
        fc.array(fc.tuple(fc.nat({ max: zip.length - 1 }), fc.integer({ min: 0, max: 255 })), {
          minLength: 1,
          maxLength: 12,
        }),
        fc.constantFrom('', 'secret'),
        async (changes, password) => {
          const bytes = zip.slice();
          for (const [at, value] of changes) bytes[at] = value;
          await readsOrRefuses(bytes, password);
        },
      ),
      { numRuns: fuzzRuns() },
    );
  });

  it('arbitrary bytes are refused with a sentence', async () => {
    await fc.assert(
      fc.asyncProperty(fc.uint8Array({ maxLength: 4096 }), async (bytes) => readsOrRefuses(bytes, '')),
      { numRuns: fuzzRuns(100) },
    );
  });
});
