import { describe, expect, it } from 'vitest';
import { signatureLines } from './exports';
import type { SessionRecord } from './types';

const signed: SessionRecord = {
  id: 5,
  patient_id: 2,
  signed_at: '2026-12-14T07:30:00Z',
  signed_by_name: 'Lena Ortiz',
  signed_by_credentials: 'LMFT 100001',
};

describe('what a note export says of its standing', () => {
  it.each([
    ['a draft has no signature, so the export marks it a draft', { id: 5, patient_id: 2, signed_at: null }, null],
    ['a signed note names the signer with credentials', signed, [/^Signed electronically by Lena Ortiz, LMFT 100001 on /]],
    [
      'a co-signed note names both',
      { ...signed, cosign_status: 'cosigned', cosigned_by_name: 'Omar Reyes', cosigned_at: '2026-12-14T18:00:00Z' },
      [/^Signed electronically by Lena Ortiz/, /^Co-signed by Omar Reyes on /],
    ],
    [
      'a note waiting for its co-signer says so',
      { ...signed, cosign_status: 'pending', pending_cosigner_name: 'Omar Reyes' },
      [/^Signed electronically by/, /^Co-signature pending from Omar Reyes$/],
    ],
  ] as [string, SessionRecord, RegExp[] | null][])('%s', (_case, record, expected) => {
    const lines = signatureLines(record);
    if (expected === null) expect(lines).toBeNull();
    else {
      expect(lines).toHaveLength(expected.length);
      expected.forEach((pattern, i) => expect(lines?.[i]).toMatch(pattern));
    }
  });
});
