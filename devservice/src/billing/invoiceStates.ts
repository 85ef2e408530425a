/**
 * What each action may do to a payment request, by its status. One table, read by the routes
 * and by the tests: an action a status does not list is refused with the sentence below, and
 * changes nothing (a second "Void" on a voided request, a refund of a refunded one).
 */
export type InvoiceStatus = 'draft' | 'open' | 'paid' | 'failed' | 'void' | 'refunded';
export type InvoiceAction = 'approve' | 'void' | 'checkout' | 'mark_paid' | 'refund' | 'paid_online' | 'payment_failed';

export const INVOICE_STATUSES: readonly InvoiceStatus[] = ['draft', 'open', 'paid', 'failed', 'void', 'refunded'];

const MOVES: Record<InvoiceAction, Partial<Record<InvoiceStatus, InvoiceStatus>>> = {
  approve: { draft: 'open' },
  void: { draft: 'void', open: 'void', failed: 'void' },
  // A pay link leaves the status as it is; only the platform's answer moves it.
  checkout: { open: 'open', failed: 'failed' },
  mark_paid: { draft: 'paid', open: 'paid', failed: 'paid' },
  refund: { paid: 'refunded' },
  paid_online: { open: 'paid', failed: 'paid' },
  payment_failed: { open: 'failed' },
};

const REFUSALS: Record<InvoiceAction, string> = {
  approve: 'Only a request that needs review can be approved.',
  void: 'Only an unpaid request can be voided.',
  checkout: 'Only an open or failed request can be paid online.',
  mark_paid: 'Only an unpaid request can be recorded as paid.',
  refund: 'Only a paid request can be refunded.',
  paid_online: 'This request is not waiting for a payment.',
  payment_failed: 'This request is not waiting for a payment.',
};

/** The status after the action, or the sentence that refuses it. */
export function nextStatus(status: InvoiceStatus, action: InvoiceAction): { to: InvoiceStatus } | { refused: string } {
  const to = MOVES[action][status];
  return to ? { to } : { refused: REFUSALS[action] };
}

/** Past due is derived: open and due before the clinician's today. A failed payment is outstanding, not past due. */
export function isInvoicePastDue(invoice: { status: string; due_date: string }, today: string): boolean {
  return invoice.status === 'open' && invoice.due_date < today;
}

export function isOutstanding(status: string): boolean {
  return status === 'open' || status === 'failed';
}
