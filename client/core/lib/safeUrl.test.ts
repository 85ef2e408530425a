import { describe, expect, it } from 'vitest';
import { safeServiceUrl } from './safeUrl';

const OWN = ['http://127.0.0.1:8787'];

describe('safeServiceUrl', () => {
  it.each([
    ['https://pay.example.com/c/cs_1', 'https://pay.example.com/c/cs_1'],
    ['http://127.0.0.1:8787/api/standins/payments/checkout/cs_1', 'http://127.0.0.1:8787/api/standins/payments/checkout/cs_1'],
    ['http://127.0.0.1:9999/checkout', null],
    ['http://pay.example.com/c', null],
    ['javascript:alert(1)', null],
    ['data:text/html,<script>1</script>', null],
    ['https://user:pw@pay.example.com/', null],
    ['/relative', null],
    [42, null],
  ])('%s → %s', (input, expected) => {
    expect(safeServiceUrl(input, OWN)).toBe(expected);
  });
});
