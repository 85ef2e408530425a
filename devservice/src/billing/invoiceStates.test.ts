import { describe, expect, it } from 'vitest';
import { type InvoiceAction, INVOICE_STATUSES, isInvoicePastDue, nextStatus } from './invoiceStates.js';

// Every action against every status: '-' is a refusal.
const TABLE: Record<InvoiceAction, string> = {
  //               draft  open  paid  failed void refunded
  approve: /*   */ 'open  -     -     -      -    -',
  void: /*      */ 'void  void  -     void   -    -',
  checkout: /*  */ '-     open  -     failed -    -',
  mark_paid: /* */ 'paid  paid  -     paid   -    -',
  refund: /*    */ '-     -     refunded - - -',
  paid_online: /**/ '-    paid  -     paid   -    -',
  payment_failed: '-     failed -    -      -    -',
};

describe('payment request states', () => {
  const cases = Object.entries(TABLE).flatMap(([action, row]) =>
    row.split(/\s+/).map((to, i) => [action as InvoiceAction, INVOICE_STATUSES[i]!, to] as const),
  );
  it.each(cases)('%s on %s gives %s', (action, from, to) => {
    const result = nextStatus(from, action);
    if (to === '-') expect(result).toHaveProperty('refused');
    else expect(result).toEqual({ to });
  });

  it.each([
    ['open', '2026-03-09', '2026-03-10', true],
    ['open', '2026-03-10', '2026-03-10', false],
    ['failed', '2026-03-09', '2026-03-10', false],
    ['paid', '2026-03-01', '2026-03-10', false],
  ])('a %s request due %s is past due on %s: %s', (status, due, today, expected) => {
    expect(isInvoicePastDue({ status, due_date: due }, today)).toBe(expected);
  });
});
