import { phrase } from '../i18n';

/** The compliance summary clinicians hand to a practice or a board; kept short and factual. */
export const COMPLIANCE_SUMMARY: [string, string][] = [
  [
    phrase('Where records live'),
    phrase(
      'Client records are kept on the Nuvo service, not on this computer. The desktop app keeps only unsaved editor drafts and queued requests, and clears them once they are saved.',
    ),
  ],
  [
    phrase('Access'),
    phrase(
      'Every request carries the signed-in clinician’s token. Sessions end after the idle time you set, and changing your password signs out every other device.',
    ),
  ],
  [
    phrase('Encryption'),
    phrase(
      'Traffic between the app and the service is encrypted in transit with TLS. Stored records are encrypted at rest by the service.',
    ),
  ],
  [
    phrase('AI features'),
    phrase(
      'AI output is always a draft for the clinician to review. Nothing is sent to a client, signed or billed without an explicit click. The offline assistant runs on this computer.',
    ),
  ],
  [phrase('Business associate agreement'), phrase('Ask support about a business associate agreement for your practice.')],
];
