import { expect, test } from 'vitest';
import { scrubIdentifiers } from './scrub.logic';

/**
 * Short synthetic clinical paragraphs, every person, place and number invented. `{KIND|text}` marks
 * an identifier the scrub must remove (KIND is the placeholder it should become); `{KEEP|text}` marks
 * ordinary clinical wording that must survive. Prints recall per kind and the false replacements.
 */
const corpus = [
  'Client name: {NAME|Maria Gonzalez}\nDOB: {DATE-OF-BIRTH|04/02/1961}\nDate of service: {DATE|03/14/2025}. PHQ-9 score {KEEP|14}, GAD-7 {KEEP|11}.',
  'Intake on {DATE|January 9, 2025}. Client reports low mood since {KEEP|May}. {KEEP|Will} return in two weeks.',
  'Sertraline {KEEP|50 mg} daily; increased to {KEEP|100 mg} on {DATE|2025-02-01}. Call {PHONE|(559) 555-0142} with side effects.',
  'Emergency contact: {NAME|Rosa Ruiz} (mother), phone {PHONE|559-555-0187}. She lives at {ADDRESS|1420 Olive Avenue} in Fresno, CA {ZIP|93701}.',
  'Referred by {NAME|Dr. Helen Park}, NPI on file. Fax: {FAX|559-555-0110}. Records requested {DATE|3/2/25}.',
  'Patient is a {AGE|94}-year-old widow who lives alone; daughter {NAME|Alice} visits on Sundays. {KEEP|Mark} improvement in sleep.',
  'Insurance: Blue Valley PPO, Member ID: {ACCOUNT-NUMBER|XJB4481920}, Group # {ACCOUNT-NUMBER|77120}. Copay {KEEP|$25}.',
  'SSN {SSN|123-45-6789} on the old release form was struck through. Client prefers email: {EMAIL|t.ruiz88@example.net}.',
  'Session {KEEP|12} of {KEEP|16}. Client discussed the {KEEP|May} anniversary of the accident. Homework: thought record.',
  'Client states "I {KEEP|will} try." Safety plan reviewed; crisis line {PHONE|988-555-0100} given. C-SSRS screen negative.',
  'Met with {NAME|Mr. Daniel Okafor} and his wife {NAME|Grace} for couples session. Next session {DATE|04/11/2025}.',
  'Lithium {KEEP|300 mg} BID; level {KEEP|0.8} mEq/L on {DATE|Feb 3, 2025}. Weight {KEEP|82 kg}.',
  'Client was born on {DATE-OF-BIRTH|March 3, 1990} in a small town. Parents divorced at age {KEEP|7}.',
  'Portal link sent: {URL|https://portal.example.org/invite?id=88}. Client connected from {IP-ADDRESS|203.0.113.45}.',
  'MRN: {MRN|A-2291034}. Chart reviewed with supervisor {NAME|Kim Nguyen}, {KEEP|LMFT}.',
  'Payment on file: card {PAYMENT-INFO|4111 1111 1111 1111}. Account # {ACCOUNT-NUMBER|55120984}.',
  'Client works night shifts; roommate {NAME|Jordan} is supportive. BDI-II {KEEP|22}, moderate range.',
  "Clinician license # {LICENSE-NUMBER|LMFT12345}; supervisor's LCSW {LICENSE-NUMBER|88123}.",
  'Reports DUI in 2019; license plate {VEHICLE-ID|7ABC123} noted in court letter. No current charges.',
  'Client wears a fitness tracker, serial no. {DEVICE-ID|5501-2299-3381}. Sleep averages {KEEP|6.5} hours.',
  'Fingerprint scan for the background check done; {BIOMETRIC-ID|biometric data} not kept here.',
  'Seen on {DATE|12 March 2025} and {DATE|03/19/2025}. Attendance {KEEP|100}%. {KEEP|June} session moved.',
  'Client {NAME|Samantha} reports panic attacks {KEEP|3} times weekly. Propranolol {KEEP|10 mg} PRN.',
  'Spoke with teacher {NAME|Ms. Carter} about the IEP. Follow-up call at {PHONE|559.555.0199 ext. 12}.',
  'Signed: {NAME|Ana Ruiz}, Associate MFT, {DATE|04/02/2025}.',
  'Discharge summary. Prepared by {NAME|Leah Morris}. GAF at intake {KEEP|45}, at discharge {KEEP|68}.',
  'Patient ID {MRN|99812734}. Hospitalized {DATE|11/02/2024} to {DATE|11/09/2024}. Quetiapine {KEEP|25 mg} qhs.',
  'Caregiver {NAME|Hope Williams} brings client weekly. Client, {AGE|aged 96}, enjoys gardening.',
  'First name {NAME|Tomas}\nLast name: {NAME|Ruiz}\nPreferred pronouns: he/him. AUDIT-C {KEEP|5}.',
  'Called {NAME|Okafor} back about the refill; pharmacy at Walgreens on Shaw confirmed.',
  '{NAME|Priya} attended alone and was tearful. She and {NAME|Dev} separated in {KEEP|June}.',
  'Client moved from Sacramento to {ADDRESS|88 Cedar Ln, Apt 4B} after the eviction. Sleep improving.',
  'Zip code {ZIP|93650}. Client plans to move in {KEEP|April} to be closer to {NAME|Olivia}, her sister.',
];

interface Mark {
  kind: string;
  text: string;
}

const MARK = /\{([A-Z-]+)\|([^}]*)\}/g;

function parse(paragraph: string) {
  const marks: Mark[] = [];
  const text = paragraph.replace(MARK, (_, kind: string, value: string) => {
    marks.push({ kind, text: value });
    return value;
  });
  // What a perfect scrub would leave, to count how often an ordinary word should survive.
  const ideal = paragraph.replace(MARK, (_, kind: string, value: string) => (kind === 'KEEP' ? value : '\u0000'));
  return { text, ideal, marks };
}

const occurrences = (haystack: string, needle: string) => haystack.split(needle).length - 1;

test('synthetic notes: recall per kind and false replacements', () => {
  const found = new Map<string, { total: number; removed: number }>();
  const misses: string[] = [];
  const falseReplacements: string[] = [];
  let kept = 0;
  for (const paragraph of corpus) {
    const { text, ideal, marks } = parse(paragraph);
    const out = scrubIdentifiers(text).text;
    for (const mark of marks) {
      if (mark.kind === 'KEEP') {
        kept += 1;
        if (occurrences(out, mark.text) < occurrences(ideal, mark.text)) falseReplacements.push(mark.text);
        continue;
      }
      const tally = found.get(mark.kind) ?? { total: 0, removed: 0 };
      tally.total += 1;
      if (!out.includes(mark.text)) tally.removed += 1;
      else misses.push(`${mark.kind}: ${mark.text}`);
      found.set(mark.kind, tally);
    }
  }
  const rows = [...found.entries()].sort(([a], [b]) => a.localeCompare(b));
  const all = rows.reduce((sum, [, t]) => ({ total: sum.total + t.total, removed: sum.removed + t.removed }), {
    total: 0,
    removed: 0,
  });
  const lines = [
    `corpus: ${corpus.length} paragraphs, ${all.total} identifiers, ${kept} ordinary words`,
    ...rows.map(([kind, t]) => `  ${kind.padEnd(16)} ${t.removed}/${t.total}`),
    `  recall overall   ${((100 * all.removed) / all.total).toFixed(1)}%`,
    `  missed: ${misses.join('; ') || 'none'}`,
    `  false replacements: ${falseReplacements.length}/${kept} ${falseReplacements.join(', ')}`,
  ];
  console.log(lines.join('\n'));

  // Every structured identifier (numbers, dates, contacts) goes; names depend on their context.
  for (const [kind, t] of rows) if (kind !== 'NAME') expect(t.removed, kind).toBe(t.total);
});
