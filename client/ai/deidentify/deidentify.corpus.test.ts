import { beforeEach, describe, expect, test } from 'vitest';
import { CLINICAL_PHRASES, CORPUS } from './corpus.fixture';
import { configureEntityLibrary, configureEntityModel, deidentifyText } from './entities';
import { entityLibrary } from './entityLibrary';
import { INTAKE_CLINICAL, INTAKE_LEAKS, INTAKE_PARAGRAPH } from './issue.fixture';
import { scrubIdentifiers } from './scrub.logic';

// The floor every machine has: the patterns and the entity library, no model files.
beforeEach(() => {
  configureEntityModel(null);
  configureEntityLibrary(async () => entityLibrary);
});

const MARK = /\{([A-Z-]+)\|([^}]*)\}/g;
const occurrences = (haystack: string, needle: string) => haystack.split(needle).length - 1;
// The kinds whose recall must reach the target; the structured kinds are held to every instance.
const ENTITY_KINDS = ['NAME', 'PLACE', 'ORG', 'ID'];
const RECALL_FLOOR = 0.98;
const LABEL_WORDS = /^(?:dob|born|member|id|chart|no|medicaid|claim|group|account|acct|patient|license|vin|serial|zip|code)$/i;

function parse(paragraph: string) {
  const marks: { kind: string; text: string }[] = [];
  const text = paragraph.replace(MARK, (_, kind: string, value: string) => {
    marks.push({ kind, text: value });
    return value;
  });
  const ideal = paragraph.replace(MARK, (_, kind: string, value: string) => (kind === 'KEEP' ? value : '\u0000'));
  return { text, ideal, marks };
}

describe('the intake paragraph a new user pasted', () => {
  test('every name, place, employer, hospital and labelled number is gone; the clinical text is intact', async () => {
    const result = await deidentifyText(INTAKE_PARAGRAPH);
    for (const leak of INTAKE_LEAKS) expect(result.text).not.toContain(leak);
    for (const phrase of INTAKE_CLINICAL) expect(result.text).toContain(phrase);
    expect(result).toMatchObject({ libraryApplied: true, nerApplied: false, nerUnavailable: true });
  });

  test('the pattern pass alone no longer takes "plan started" for an account number', () => {
    expect(scrubIdentifiers(INTAKE_PARAGRAPH).text).toContain('Safety plan started.');
  });
});

test('synthetic notes: recall per kind and clinical wording kept', async () => {
  const tally = new Map<string, { total: number; removed: number }>();
  const misses: string[] = [];
  const harmed: string[] = [];
  let kept = 0;
  // Precision over the words no mark covers: each that the scrub took is a false removal.
  let plainWords = 0;
  const plainLost: string[] = [];
  for (const paragraph of CORPUS) {
    const { text, ideal, marks } = parse(paragraph);
    const out = (await deidentifyText(text)).text;
    // Labels go with their values by design ("DOB: …", "Member ID …"); they are not counted.
    const plain = [...new Set(paragraph.replace(MARK, ' ').match(/[A-Za-z][\w'-]*/g) ?? [])].filter((w) => !LABEL_WORDS.test(w));
    for (const word of plain) {
      const pattern = new RegExp(`(?<![\\w'-])${word}(?![\\w'-])`, 'g');
      const wanted = ideal.match(pattern)?.length ?? 0;
      plainWords += wanted;
      const lost = Math.max(0, wanted - (out.match(pattern)?.length ?? 0));
      if (lost > 0) plainLost.push(word);
    }
    for (const mark of marks) {
      if (mark.kind === 'KEEP') {
        kept += 1;
        if (occurrences(out, mark.text) < occurrences(ideal, mark.text)) harmed.push(mark.text);
        continue;
      }
      const row = tally.get(mark.kind) ?? { total: 0, removed: 0 };
      row.total += 1;
      // Every word of a name or place must go, not only the whole string.
      const words = mark.text.split(/[\s,]+/).filter((w) => /[A-Za-z0-9]{2,}/.test(w) && !/^(?:Mr|Mrs|Ms|Dr|St)\.?$/.test(w));
      const leaked = ENTITY_KINDS.includes(mark.kind)
        ? words.filter((w) => new RegExp(`(?<![\\w])${w.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(?![\\w])`).test(out))
        : out.includes(mark.text)
          ? [mark.text]
          : [];
      if (leaked.length === 0) row.removed += 1;
      else misses.push(`${mark.kind}: ${mark.text}`);
      tally.set(mark.kind, row);
    }
  }
  const rows = [...tally.entries()].sort(([a], [b]) => a.localeCompare(b));
  console.log(
    [
      `corpus: ${CORPUS.length} paragraphs, ${rows.reduce((n, [, r]) => n + r.total, 0)} identifiers, ${kept} clinical phrases`,
      ...rows.map(([kind, r]) => `  ${kind.padEnd(16)} ${r.removed}/${r.total}  recall ${(r.removed / r.total).toFixed(3)}`),
      `  missed: ${misses.join('; ') || 'none'}`,
      `  clinical phrases harmed: ${harmed.length}/${kept} ${harmed.join(', ')}`,
      `  unmarked words removed: ${plainLost.length}/${plainWords} ${plainLost.join(', ')}`,
    ].join('\n'),
  );

  expect(CORPUS.length).toBeGreaterThanOrEqual(40);
  for (const [kind, row] of rows) {
    expect(row.removed / row.total, kind).toBeGreaterThanOrEqual(ENTITY_KINDS.includes(kind) ? RECALL_FLOOR : 1);
  }
  expect(harmed).toEqual([]);
});

test.each(CLINICAL_PHRASES)('%j survives unchanged', async (phrase) => {
  expect((await deidentifyText(phrase)).text).toBe(phrase);
});
