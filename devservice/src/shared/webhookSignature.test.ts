import { describe, expect, it } from 'vitest';
import { signPayload, verifySignature } from './webhookSignature.js';

const SECRET = 'whsec_test';
const BODY = '{"type":"checkout.completed","id":"cs_1"}';
const NOW = 1_800_000_000;

describe('webhook signatures', () => {
  const good = signPayload(SECRET, BODY, NOW);
  it.each([
    ['a fresh signature of the body', BODY, good, 'ok'],
    ['a tampered body', BODY.replace('cs_1', 'cs_2'), good, 'mismatch'],
    ['another secret', BODY, signPayload('other', BODY, NOW), 'mismatch'],
    ['a stale signature', BODY, signPayload(SECRET, BODY, NOW - 301), 'stale'],
    ['a signature from the future', BODY, signPayload(SECRET, BODY, NOW + 301), 'stale'],
    ['no header', BODY, undefined, 'missing'],
    ['a header without a digest', BODY, `t=${NOW}`, 'malformed'],
    ['a short digest', BODY, `t=${NOW},v1=abcd`, 'malformed'],
  ])('%s is %s', (_label, body, header, result) => {
    expect(verifySignature(SECRET, body, header, NOW)).toBe(result);
  });
});
