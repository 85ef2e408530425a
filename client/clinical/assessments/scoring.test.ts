import { describe, expect, it } from 'vitest';
import cases from './scoring.cases.json';
import {
  answersFromResponses,
  builtinInstrument,
  formatPercentChange,
  formatSigned,
  instrumentById,
  instrumentName,
  INSTRUMENTS,
  maxScore,
  noteAlert,
  scoreAnswers,
  type InstrumentDefinition,
} from './scoring';

function definition(id: string): InstrumentDefinition {
  const found = instrumentById(id);
  if (!found) throw new Error(`no ${id}`);
  return found;
}

// The same table runs in the service's tests, so both sides score alike.
describe('scoring table shared with the service', () => {
  it.each(cases.map((entry) => [entry.name, entry] as const))('%s', (_name, entry) => {
    const result = scoreAnswers(definition(entry.instrument), entry.answers);
    expect(result.total).toBe(entry.total);
    expect(result.level?.label ?? null).toBe(entry.level);
    if ('riskFlags' in entry) expect(result.riskFlags).toEqual(entry.riskFlags);
    if ('showCrisisResources' in entry) expect(result.showCrisisResources).toBe(entry.showCrisisResources);
    if ('answered' in entry) expect(result.answered).toBe(entry.answered);
  });
});

describe('scoreAnswers', () => {
  it('is complete only when every item is answered', () => {
    expect(scoreAnswers(definition('gad-7'), [1, 1, 1, 1, 1, 1]).complete).toBe(false);
    expect(scoreAnswers(definition('gad-7'), [1, 1, 1, 1, 1, 1, 0]).complete).toBe(true);
  });

  it('shows percentage instruments as "{n}%"', () => {
    expect(scoreAnswers(definition('self-care'), [3, 1, null, 2, 0]).display).toBe('50%');
  });

  it('marks the PCL-5 provisional threshold at 33, not 32', () => {
    const pcl = definition('pcl-5');
    const at = (total: number) =>
      scoreAnswers(
        pcl,
        Array.from({ length: 20 }, (_v, i) => Math.max(0, Math.min(4, total - i * 4))),
      ).thresholdMet;
    expect([at(32), at(33)]).toEqual([false, true]);
  });

  it('gives no level to a total outside every range', () => {
    const bare: InstrumentDefinition = {
      id: 'x',
      name: 'X',
      questions: [{ id: 'a', text: 'a' }],
      options: [{ value: 9, label: 'nine' }],
      scoring: { severityLevels: [{ min: 0, max: 3, label: 'Low', color: '#000' }] },
    };
    expect(scoreAnswers(bare, [9]).level).toBeNull();
  });
});

describe('built-in instruments of the note editor', () => {
  it('grade C-SSRS by the gravest item with their own words', () => {
    const cssrs = builtinInstrument('cssrs');
    const result = scoreAnswers(cssrs, [0, 0, 0, 0, 0, 1]);
    expect(result.level?.label).toBe('Active + Plan/Intent');
    expect(noteAlert(cssrs, result)).toBe('active-ideation');
    expect(noteAlert(cssrs, scoreAnswers(cssrs, [1, 0, 0, 0, 0, 0]))).toBe('passive-ideation');
    expect(noteAlert(cssrs, scoreAnswers(cssrs, [0, 0, 0, 0, 0, 0]))).toBeNull();
  });

  it('alert on PHQ-9 item 9 whatever the total, and on PCL-5 from 33', () => {
    const phq = builtinInstrument('phq-9');
    expect(noteAlert(phq, scoreAnswers(phq, [0, 0, 0, 0, 0, 0, 0, 0, 1]))).toBe('risk-flag');
    expect(noteAlert(phq, scoreAnswers(phq, [3, 3, 3, 3, 0, 0, 0, 0, 0]))).toBeNull();
    const pcl = builtinInstrument('pcl-5');
    expect(noteAlert(pcl, scoreAnswers(pcl, [4, 4, 4, 4, 4, 4, 4, 4, 1]))).toBe('ptsd-threshold');
  });

  it('use short item texts and the published maxima', () => {
    expect(builtinInstrument('phq-9').questions[8]?.text).toBe('Thoughts that you would be better off dead ⚠️');
    expect(['phq-9', 'gad-7', 'pcl-5', 'cssrs'].map((id) => maxScore(definition(id)))).toEqual([27, 21, 80, 6]);
  });
});

describe('answersFromResponses', () => {
  it('reads item ids and positions, ignoring unknown items', () => {
    const gad = definition('gad-7');
    expect(
      answersFromResponses(gad, [
        { questionId: 'gad7_2', value: 3 },
        { questionId: 'nope', value: 1 },
        { index: 6, value: '2' },
        { index: 7, value: 1 },
      ]),
    ).toEqual([null, 3, null, null, null, null, 2]);
    expect(answersFromResponses(gad, 'garbage')).toEqual(Array(7).fill(null));
  });
});

describe('change and trend', () => {
  it.each([
    [8, '+8%'],
    [-8, '\u22128%'],
    [0, '+0%'],
  ])('writes %s as %s', (value, text) => expect(formatPercentChange(value)).toBe(text));

  it('never writes "+-"', () => {
    expect(formatSigned(-3)).toBe('\u22123');
    expect(formatSigned(0, '', false)).toBe('0');
  });
});

describe('library', () => {
  it('holds every instrument id the client knows, with unique item ids', () => {
    const ids = [
      'phq-9',
      'gad-7',
      'pcl-5',
      'cssrs',
      'asq',
      'asrs',
      'audit',
      'aces',
      'tesi-c',
      'self-care-quick',
      'self-care',
      'ras',
      'das-4',
      'score-15',
      'fad-gf',
      'lap-md',
    ];
    expect(INSTRUMENTS.map((instrument) => instrument.id).sort()).toEqual([...ids].sort());
    for (const instrument of INSTRUMENTS) expect(new Set(instrument.questions.map((q) => q.id)).size).toBe(instrument.questions.length);
    expect(instrumentName('who-5')).toBe('WHO-5');
  });
});
