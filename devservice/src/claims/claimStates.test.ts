import { describe, expect, it } from 'vitest';
import { CLAIM_STATUSES, type ClaimAction, nextClaimStatus } from './claimStates.js';

// Every action against every status; '-' is a refusal.
const TABLE: Record<ClaimAction, string> = {
  //          draft      submitted accepted  paid  rejected  denied  error
  submit: 'submitted -         -         -     -         -       submitted',
  delete: 'draft     -         -         -     -         -       error',
  refresh: '-         submitted accepted  -     -         -       -',
  resubmit: '-       -         -         -     rejected  denied  -',
  accepted: '-       accepted  -         -     -         -       -',
  rejected: '-       rejected  -         -     -         -       -',
  paid: '-        paid      paid      -     -         -       -',
  denied: '-        denied    denied    -     -         -       -',
};

describe('claim states', () => {
  const cases = Object.entries(TABLE).flatMap(([action, row]) =>
    row.split(/\s+/).map((to, i) => [action as ClaimAction, CLAIM_STATUSES[i]!, to] as const),
  );
  it.each(cases)('%s on %s gives %s', (action, from, to) => {
    const result = nextClaimStatus(from, action);
    if (to === '-') expect(result).toHaveProperty('refused');
    else expect(result).toEqual({ to });
  });
});
