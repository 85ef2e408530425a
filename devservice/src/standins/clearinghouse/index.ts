// What the claims area may call: the clearinghouse's answers.
export { checkEligibility, claimStatus, nextEnrollmentState, PAYERS, payerName, submitClaim } from './store.js';
