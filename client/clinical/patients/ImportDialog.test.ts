import { describe, expect, it } from 'vitest';
import { readCsvFile, VENDOR_CSV_LIMIT_BYTES } from './ImportDialog';

describe('vendor CSV file', () => {
  it.each([
    [VENDOR_CSV_LIMIT_BYTES, { text: expect.any(String) }],
    [VENDOR_CSV_LIMIT_BYTES + 1, { error: 'CSV must be under 5 MB. Export fewer rows or split the file.' }],
  ])('of %i bytes → %j', async (size, result) => {
    expect(await readCsvFile(new File(['x'.repeat(size)], 'clients.csv'))).toEqual(result);
  });
});
