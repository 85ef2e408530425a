import { describe, expect, test } from 'vitest';
import { scrubIdentifiers } from './scrub.logic';

const scrub = (text: string) => scrubIdentifiers(text).text;

describe('a number after an identifier label goes, whatever its shape', () => {
  test.each([
    ['Pt. ID: GZ-4471/b', 'Pt. ID: [MRN]'],
    ['member ID 88 4102 77X today', 'member ID [ACCOUNT-NUMBER] today'],
    ['Member #: 7Q', 'Member #: [ACCOUNT-NUMBER]'],
    ['policy CM*7781-22.', 'policy [ACCOUNT-NUMBER].'],
    ['Policy number HX 4410 2209', 'Policy number [ACCOUNT-NUMBER]'],
    ['acct no 4471-22-x', '[ACCOUNT-NUMBER]'],
    ['Account # 7730-AB-2', '[ACCOUNT-NUMBER]'],
    ['Record no. EW/55-219', 'Record no. [MRN]'],
    ['chart # HA-77.2', '[MRN]'],
    ['Chart #SW-12/440', '[MRN]'],
    ['case #A7-309', 'case #[MRN]'],
    ['Case No. 2025-CV-0091', 'Case No. [MRN]'],
    ['Claim ID: CLM-2025/00431', '[ACCOUNT-NUMBER]'],
    ['Group no. G-55 019', '[ACCOUNT-NUMBER]'],
    ['subscriber id ZK.4471.09', 'subscriber id [ACCOUNT-NUMBER]'],
    ['Medicaid OR44190387Q', 'Medicaid [ACCOUNT-NUMBER]'],
    ['Patient No. 55-LQ-301', '[MRN]'],
    ['Client ID: 7', 'Client ID: [MRN]'],
    ['ID 4471x', 'ID [MRN]'],
    ['id: 55/2', 'id: [MRN]'],
    ['No. 4471-B on the form', 'No. [MRN] on the form'],
    ['ref number 99x1', 'ref number [MRN]'],
  ])('%j becomes %j', (input, output) => {
    expect(scrub(input)).toBe(output);
  });
});

describe('clinical wording after the same words stays', () => {
  test.each([
    'Safety plan started.',
    'Chart reviewed with supervisor.',
    'Group therapy 2 times weekly.',
    'Session #4 of 12.',
    'Week number 3 of the protocol.',
    'Client 34 y/o presents with anxiety.',
    'Patient 45-year-old male.',
    'Case 2 was discussed in supervision.',
    'the id, ego and superego',
    'planning 2 sessions',
    'Certificate program completed.',
  ])('%j', (text) => {
    expect(scrub(text)).toBe(text);
  });
});
