import { describe, expect, it } from 'vitest';
import { connectBadge, filterInvoices, invoiceButtons, previewForm, requirementText } from './billing.logic';
import type { Invoice } from './types';

const blank = { amount: '', discount: '', coversFee: false, lines: [] };

describe('payment request preview', () => {
  it.each([
    ['card fee on $100.00', { ...blank, amount: '100.00', coversFee: true }, { owed: 10000, gross: 10330, surcharge: 330 }],
    ['discount above the amount', { ...blank, amount: '50', discount: '80' }, { owed: 0, gross: null }],
    [
      'lines replace a typed amount',
      {
        ...blank,
        amount: '50',
        lines: [
          { description: '', cpt_code: '', units: '2', rate: '19.99' },
          { description: '', cpt_code: '', units: '', rate: '' },
        ],
      },
      { subtotal: 3998, fromLines: true, ignoredTyped: 5000 },
    ],
    ['a blank unit count is one', { ...blank, lines: [{ description: '', cpt_code: '', units: '', rate: '10' }] }, { subtotal: 1000 }],
    ['an amount with three decimals', { ...blank, amount: '12.345' }, { subtotal: null, invalid: ['amount'] }],
  ])('%s', (_label, input, expected) => {
    expect(previewForm(input)).toMatchObject(expected);
  });
});

describe('payment request list', () => {
  it.each([
    ['draft', ['approve', 'mark_paid', 'void']],
    ['open', ['pay_link', 'mark_paid', 'void']],
    ['failed', ['pay_link', 'mark_paid', 'void']],
    ['paid', ['refund', 'dispute']],
    ['refunded', ['dispute']],
    ['void', []],
  ] as const)('a %s request offers %j', (status, buttons) => {
    expect(invoiceButtons(status)).toEqual(buttons);
  });

  it('shows at most 30 rows of the chosen status and client', () => {
    const rows = Array.from({ length: 40 }, (_, i) => ({ id: i, status: i % 2 ? 'paid' : 'open', patient_id: i % 4 }) as Invoice);
    expect(filterInvoices(rows, '', null)).toHaveLength(30);
    expect(filterInvoices(rows, 'paid', 1).every((r) => r.status === 'paid' && r.patient_id === 1)).toBe(true);
  });
});

describe('payment account', () => {
  it.each([
    [{ charges_enabled: true, account_id: 'a', details_submitted: true }, 'ready'],
    [{ charges_enabled: false, account_id: 'a', details_submitted: true }, 'verifying'],
    [{ charges_enabled: false, account_id: 'a', details_submitted: false }, 'setup'],
    [undefined, 'setup'],
  ])('%j reads %s', (connect, badge) => {
    expect(connectBadge(connect as never)).toBe(badge);
  });

  it('words an unknown requirement from its key', () => {
    expect(requirementText('company.tax_id')).toBe('company tax id');
  });
});
