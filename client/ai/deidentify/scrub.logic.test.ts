import { describe, expect, test } from 'vitest';
import { collapseRepeats, countIdentifiers, firstNamePairPass, scrubIdentifiers, singleFirstNamePass } from './scrub.logic';
import { commonFirstNames } from './firstNames';

const scrub = (text: string) => scrubIdentifiers(text).text;

type Row = [input: string, output: string];

// One table per rule or group of neighbouring rules: what it takes, what it leaves, and how it
// meets the rules just before and after it.
const tables: Record<string, Row[]> = {
  'social security numbers': [
    ['SSN: 123-45-6789', '[SSN]'],
    ['S.S.N. 123 45 6789 on file', '[SSN] on file'],
    ['Social Security Number #123456789', '[SSN]'],
    ['ssn=123-45-6789', '[SSN]'],
    ['ref 123-45-6789 here', 'ref [SSN] here'],
    ['123-45-67890', '123-45-67890'],
    ['9123-45-6789', '9123-45-6789'],
    ['SSN 1234-56-789', 'SSN 1234-56-789'],
  ],
  'dates of birth': [
    ['DOB: 03/14/1985', '[DATE-OF-BIRTH]'],
    ['D.O.B. 3-4-85', '[DATE-OF-BIRTH]'],
    ['born on 12.31.1999.', '[DATE-OF-BIRTH].'],
    ['Date of birth: March 14, 1985', '[DATE-OF-BIRTH]'],
    ['birthday 7/4/2001 party', '[DATE-OF-BIRTH] party'],
    ['DOB 13/14/1985', 'DOB 13/14/1985'],
    ['born in 1985', 'born in 1985'],
  ],
  'calendar dates': [
    ['seen 03/14/2024', 'seen [DATE]'],
    ['seen 2024-03-14 and 2024/3/4', 'seen [DATE] and [DATE]'],
    ['on March 14, 2024', 'on [DATE]'],
    ['on 14 Mar 2024', 'on [DATE]'],
    ['on 3/14/24', 'on [DATE]'],
    ['on May 2024', 'on May 2024'],
    ['in May, and June', 'in May, and [NAME]'],
    ['dose 1/2 tab', 'dose 1/2 tab'],
    ['BP 120/80', 'BP 120/80'],
    ['PHQ-9 of 14/27', 'PHQ-9 of 14/27'],
    ['03/14/20245', '03/14/20245'],
  ],
  'ages of ninety and over': [
    ['age: 94', '[AGE]'],
    ['aged 101', '[AGE]'],
    ['a 94-year-old widow', 'a [AGE]-year-old widow'],
    ['a 94 year old', 'a [AGE]-year-old'],
    ['92 y/o male', '[AGE] y/o male'],
    ['a 45-year-old teacher', 'a 45-year-old teacher'],
    ['age 89', 'age 89'],
    ['age 150', 'age 150'],
  ],
  'fax and phone': [
    ['Fax: 555-123-4567', '[FAX]'],
    ['fax (555) 123 4567', '[FAX]'],
    ['call 555-123-4567', 'call [PHONE]'],
    ['call +1 (555) 123-4567 ext. 89', 'call [PHONE]'],
    ['call 5551234567.', 'call [PHONE].'],
    ['call 15551234567', 'call [PHONE]'],
    // A longer digit run is never cut into a phone number and a tail.
    ['id 555123456789', 'id 555123456789'],
    ['id 25551234567', 'id 25551234567'],
    ['Fax: 55512345678', 'Fax: 55512345678'],
    ['card 4111111111111111', 'card [PAYMENT-INFO]'],
    ['Member ID: 55512345678901', '[ACCOUNT-NUMBER]'],
    ['Chart #1234567890123', '[MRN]'],
    ['serial no. 5551234567890', '[DEVICE-ID]'],
    ['call 555-123-4567x1234567', 'call [PHONE]x1234567'],
  ],
  'electronic addresses': [
    ['mail maria.g+1@example.co.uk now', 'mail [EMAIL] now'],
    ['see https://example.org/a?b=1, then', 'see [URL], then'],
    ['(http://x.io/p)', '([URL])'],
    ['host 192.168.0.12 up', 'host [IP-ADDRESS] up'],
    ['version 1.2.3 only', 'version 1.2.3 only'],
    ['not@an-address', 'not@an-address'],
  ],
  'postal codes': [
    ['zip code: 62704-1234', '[ZIP]'],
    ['Springfield, IL 62704', 'Springfield, IL [ZIP]'],
    ['Austin TX 78701-1234', 'Austin TX [ZIP]'],
    ['PHQ 12345', 'PHQ 12345'],
  ],
  'record, provider and account numbers': [
    ['MRN: A-10293', '[MRN]'],
    ['Medical Record No. 55501', '[MRN]'],
    ['Patient ID 882131', '[MRN]'],
    // ID is also a state code, and postal codes run first
    ['Patient ID 88213', 'Patient ID [ZIP]'],
    // ten digits are taken as a phone number first, whole
    ['NPI 1234567890', 'NPI [PHONE]'],
    ['NPI 123456789', 'NPI 123456789'],
    ['Policy # XJ-99812', '[ACCOUNT-NUMBER]'],
    ['insurance id: BCX4412', '[ACCOUNT-NUMBER]'],
    ['group name acme', 'group name acme'],
    ['group name: Acme', 'group name: [NAME]'],
  ],
  'licences, cards, vehicles, devices, biometrics': [
    ['license # LMF12345', '[LICENSE-NUMBER]'],
    ["driver's license D1234567", '[LICENSE-NUMBER]'],
    ['LCSW 12345', '[LICENSE-NUMBER]'],
    ['LCSW supervision', 'LCSW supervision'],
    ['4111-1111-1111-1111', '[PAYMENT-INFO]'],
    ['VIN: 1HGCM82633A004352', '[VEHICLE-ID]'],
    ['license plate 7ABC123', '[VEHICLE-ID]'],
    ['licence: plated-99', '[LICENSE-NUMBER]'],
    ['plate number 7ABC123', '[VEHICLE-ID]'],
    ['IMEI 356938035643809', '[DEVICE-ID]'],
    ['fingerprint scan on file', '[BIOMETRIC-ID] on file'],
  ],
  'street addresses': [
    ['lives at 123 Main Street', 'lives at [ADDRESS]'],
    ['4 Oak Hill Rd, Apt 2B now', '[ADDRESS] now'],
    ['12 Elm St. Suite 300', '[ADDRESS]'],
    ['took 2 Tylenol today', 'took 2 Tylenol today'],
  ],
  'names from their context': [
    ['Mr. John Smith', '[NAME]'],
    ['Dr. Ana Ruiz-Lopez called', '[NAME] called'],
    ['her mother Rosa came', 'her mother [NAME] came'],
    ['referred by Kim Park', 'referred by [NAME]'],
    ['client is Tomas', 'client is [NAME]'],
    ['mother reports', 'mother reports'],
    ['Client Name: Tomas Ruiz', 'Client Name: [NAME]'],
    ['Emergency contact: Rosa Ruiz', 'Emergency contact: [NAME]'],
    ['Client name:\nTomas Ruiz', 'Client name:\n[NAME]'],
    ['Signed: Ana Ruiz, LMFT', 'Signed: [NAME], LMFT'],
    ['signed consent', 'signed consent'],
    ['first name Tomas', 'first name: [NAME]'],
    ['last name: ruiz', 'last name: [NAME]'],
  ],
};

describe.each(Object.entries(tables))('%s', (_, rows) => {
  test.each(rows)('%j becomes %j', (input, output) => {
    expect(scrub(input)).toBe(output);
  });
});

test('the examples the product was described with', () => {
  expect(scrub('DOB: 04/02/1961 and next visit 04/02/2025')).toBe('[DATE-OF-BIRTH] and next visit [DATE]');
  expect(scrub('Fax: 5551234567')).toBe('[FAX]');
  expect(scrub('Ana lives in Fresno, CA 93701.')).toBe('Ana lives in Fresno, CA [ZIP].');
});

describe('labels', () => {
  test.each([
    ['SSN 123-45-6789 and 987-65-4321', ['SSN', 'SSN']],
    ['SSN 123-45-6789, 987-65-4321 and 111-22-3333', ['SSN', 'SSN']],
    ['a 94-year-old, 92 y/o, aged 95', ['AGE', 'AGE-year-old', 'AGE y/o']],
    ['Springfield, IL 62704', ['REDACTED']],
    ['Mr. Kim Park', ['NAME']],
    ['her mother Rosa', ['REDACTED']],
    ['saw them, Sarah', ['NAME']],
    ['call 555-123-4567 or 555-987-6543', ['PHONE']],
    ['nothing here', []],
  ])('%j is labelled %j', (input, labels) => {
    expect(scrubIdentifiers(input).redacted).toEqual(labels);
  });

  test('a missing or non-string text is returned as it is', () => {
    expect(scrubIdentifiers(undefined as unknown as string)).toEqual({ text: '', redacted: [] });
    expect(scrubIdentifiers(42 as unknown as string)).toEqual({ text: 42, redacted: [] });
  });
});

describe('first-name passes', () => {
  test('the list has the names it was given, lower-cased', () => {
    expect(commonFirstNames.size).toBe(294);
    for (const name of ['james', 'hope', 'bodhi', 'aaliyah']) expect(commonFirstNames.has(name)).toBe(true);
  });

  test.each([
    ['Mary Ann came in', '[NAME] came in'],
    ['then Mary Ann came', 'then [NAME] came'],
    ['Dear Tomas Mary Ann', 'Dear Tomas [NAME]'],
    ['Mary Smith', 'Mary Smith'],
  ])('pair pass: %j', (input, output) => {
    expect(firstNamePairPass(input)).toBe(output);
  });

  test.each([
    ['Sarah came alone.', 'Sarah came alone.'],
    ['We met, Sarah and I.', 'We met, [NAME] and I.'],
    ['see the Grace clinic', 'see the Grace clinic'],
    ['see her June visit', 'see her June visit'],
    ['She met. Hope was high.', 'She met. Hope was high.'],
    ['She met.\nHope was high.', 'She met.\nHope was high.'],
    ['She met. Grace Hope came.', 'She met. [NAME] [NAME] came.'],
    ['Saint-Grace', 'Saint-Grace'],
    ['at ABC Grace', 'at ABC Grace'],
    ['with Eli', 'with [NAME]'],
    ['with Olivia today', 'with [NAME] today'],
  ])('single pass: %j', (input, output) => {
    expect(singleFirstNamePass(input)).toBe(output);
  });
});

describe('collapse', () => {
  test.each([
    ['[NAME] [NAME]', '[NAME]'],
    ['[NAME] [NAME] [NAME]', '[NAME] [NAME]'],
    ['[NAME]\n[NAME]', '[NAME]'],
    ['[DATE-OF-BIRTH][DATE-OF-BIRTH]', '[DATE-OF-BIRTH]'],
    ['[DATE] [DATE-OF-BIRTH]', '[DATE] [DATE-OF-BIRTH]'],
    ['[FAX] [FAX]', '[FAX] [FAX]'],
    ['[AGE] [AGE]', '[AGE] [AGE]'],
    ['[NAME], [NAME]', '[NAME], [NAME]'],
  ])('%j becomes %j', (input, output) => {
    expect(collapseRepeats(input)).toBe(output);
  });

  test('a title and full name beside a listed first name reads as one person', () => {
    expect(scrub('Mr. John Smith Sarah')).toBe('[NAME]');
  });
});

describe('countIdentifiers', () => {
  test.each([
    ['', 0],
    ['nothing', 0],
    ['[NAME] met [NAME] on [DATE] at [ADDRESS], [ORGANIZATION]', 5],
    ['a [AGE]-year-old, [AGE] y/o', 0],
    ['[DATE-OF-BIRTH] [FAX] [BIOMETRIC-ID]', 3],
    ['[REDACTED] [name] [NAME', 0],
  ])('%j holds %i', (text, count) => {
    expect(countIdentifiers(text)).toBe(count);
  });
});
