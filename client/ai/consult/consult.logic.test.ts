import { describe, expect, it } from 'vitest';
import {
  acceptImages,
  clientStarters,
  displayTitle,
  generalStarters,
  isPlanText,
  nextSessionItems,
  nextSessionLabel,
  shortenForPrompt,
} from './consult.logic';

describe('starter prompts', () => {
  it('drop the lead-in and the code and cut a long concern at a word within 55 characters', () => {
    const concern = 'Client presents with F41.1 persistent worry about work performance, poor sleep and irritability at home';
    const short = shortenForPrompt(concern);
    expect(short).toBe('persistent worry about work performance, poor sleep');
    expect(short.length).toBeLessThanOrEqual(55);
    expect(clientStarters({ presenting_concerns: concern })[0]).toBe(
      'Help me build a case conceptualization for a client presenting with persistent worry about work performance, poor sleep',
    );
  });

  it('fall back when the chart is empty, and offer four different general prompts without a client', () => {
    expect(clientStarters({})).toEqual([
      'Walk me through a case conceptualization framework for this client',
      "What assessment tools would help clarify this client's diagnosis?",
      "What treatment modalities are most indicated for this client's profile?",
      'What countertransference dynamics should I watch for with this client?',
    ]);
    expect(clientStarters({ treatment_goals: '1. Return to work part time', has_risk_screening: true }).slice(2)).toEqual([
      'My client wants to return to work part time, what interventions best support this?',
      'My client endorsed safety concerns at intake, walk me through an ongoing monitoring framework',
    ]);
    expect(new Set(generalStarters()).size).toBe(4);
  });
});

describe('saving to the next session', () => {
  it('a message with no questions or action words but a long first line saves exactly that line', () => {
    expect(nextSessionItems('Sleep has improved a great deal since the routine began.\nShort.')).toEqual([
      'Sleep has improved a great deal since the routine began.',
    ]);
  });

  it('eight distinct questions plus two repeats save eight', () => {
    const questions = Array.from({ length: 8 }, (_, i) => `- What changed in week ${i + 1} for her?`);
    const text = [
      '## Next session clinical focus and questions',
      ...questions,
      '**What changed in week 1 for her?**',
      '1) what changed in WEEK 2 -- for her?',
    ].join('\n');
    expect(nextSessionItems(text)).toHaveLength(8);
  });

  it('keeps action lines, drops headings, diagnoses and short lines, and cuts long items', () => {
    const long = `Explore ${'the avoidance pattern '.repeat(12)}`;
    const items = nextSessionItems(`# Plan\nDiagnosis: F41.1 — what fits?\nAsk about sleep.\nOk?\n${long}\nReview homework from last week`);
    expect(items[0]).toBe('Ask about sleep.');
    expect(items[1]!.length).toBe(180);
    expect(items[1]!.endsWith('...')).toBe(true);
    expect(items[2]).toBe('Review homework from last week');
    expect(nextSessionLabel('x'.repeat(250))).toHaveLength(200);
  });

  it('says so when nothing fits', () => {
    expect(nextSessionItems('Fine.\nOk.')).toEqual([]);
  });
});

describe('the consult page', () => {
  it.each([
    ['Treatment goal: sleep', true],
    ['goal 2 is next', true],
    ['Try these interventions', true],
    ['Nothing about plans here', false],
  ])('plan text in %j: %s', (text, plan) => {
    expect(isPlanText(text)).toBe(plan);
  });

  it('titles a consult by its client, else its title, else "Consult session"', () => {
    expect(displayTitle({ id: 1, first_name: 'Nora', last_name: 'Lind', title: 'Panic' })).toBe('Nora Lind');
    expect(displayTitle({ id: 2, title: 'Panic' })).toBe('Panic');
    expect(displayTitle({ id: 3 })).toBe('Consult session');
  });

  it('a fourth image is not attached and a 6 MB image is refused', () => {
    const image = (mb: number) => new File([new Uint8Array(mb * 1024 * 1024)], 'x.png', { type: 'image/png' });
    expect(acceptImages(2, [image(1), image(1)]).accepted).toHaveLength(1);
    const big = acceptImages(0, [image(6), new File(['a'], 'notes.txt', { type: 'text/plain' })]);
    expect(big).toEqual({ accepted: [], error: 'Image is too large. Please use an image under 5 MB.' });
  });
});
