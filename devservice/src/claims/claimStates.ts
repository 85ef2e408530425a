/**
 * A claim's life: what each action may do by status. "draft" and "error" can be sent (again);
 * "rejected" and "denied" are never edited: a corrected copy is made as a new draft instead.
 */
export type ClaimStatus = 'draft' | 'submitted' | 'accepted' | 'paid' | 'rejected' | 'denied' | 'error';
export type ClaimAction = 'submit' | 'delete' | 'refresh' | 'resubmit' | 'accepted' | 'rejected' | 'paid' | 'denied';

export const CLAIM_STATUSES: readonly ClaimStatus[] = [
  'draft',
  'submitted',
  'accepted',
  'paid',
  'rejected',
  'denied',
  'error',
];

const MOVES: Record<ClaimAction, Partial<Record<ClaimStatus, ClaimStatus>>> = {
  submit: { draft: 'submitted', error: 'submitted' },
  delete: { draft: 'draft', error: 'error' },
  refresh: { submitted: 'submitted', accepted: 'accepted' },
  // A corrected copy leaves the original as it is.
  resubmit: { rejected: 'rejected', denied: 'denied' },
  accepted: { submitted: 'accepted' },
  rejected: { submitted: 'rejected' },
  paid: { submitted: 'paid', accepted: 'paid' },
  denied: { submitted: 'denied', accepted: 'denied' },
};

const REFUSALS: Record<ClaimAction, string> = {
  submit: 'Only a draft or a claim that errored can be submitted.',
  delete: 'Only a draft claim can be deleted.',
  refresh: 'Only a claim with the clearinghouse has a status to refresh.',
  resubmit: 'Only a rejected or denied claim gets a corrected copy.',
  accepted: 'This claim is not waiting for an acknowledgement.',
  rejected: 'This claim is not waiting for an acknowledgement.',
  paid: 'This claim is not waiting for a remittance.',
  denied: 'This claim is not waiting for a remittance.',
};

export function nextClaimStatus(status: ClaimStatus, action: ClaimAction): { to: ClaimStatus } | { refused: string } {
  const to = MOVES[action][status];
  return to ? { to } : { refused: REFUSALS[action] };
}
