import { describe, expect, it } from 'vitest';
import { findScores } from './scores.js';
import { readFields } from './facts.js';

describe('reading a record without a model', () => {
  it.each([
    [
      'PHQ-9: 14',
      { template_type: 'phq-9', total_score: 14, max_score: 27, severity_label: 'Moderate', supported: true },
    ],
    [
      'GAD 7 score of 6/21 on 03/02/2025',
      { template_type: 'gad-7', total_score: 6, administered_at: '2025-03-02', supported: true },
    ],
    ['PCL-5 total = 41', { template_type: 'pcl-5', total_score: 41, supported: true }],
    // Over the instrument's range: listed, never importable as that instrument.
    ['PHQ9 - 31', { template_type: 'phq-9', total_score: 31, severity_label: null, supported: false }],
    ['BDI-II: 22', { instrument: 'BDI-II', total_score: 22, max_score: null, supported: false }],
  ])('finds the score in %j', (line, expected) => {
    expect(findScores(line)).toEqual([expect.objectContaining(expected)]);
  });

  it.each(['PHQ-9 item 9: 1', 'Plan to give the PHQ-9 next week', 'Sertraline 50 mg'])(
    'finds no total in %j',
    (line) => {
      expect(findScores(line)).toEqual([]);
    },
  );

  it('keeps each score with its own date and leaves a missing date unknown', () => {
    const scores = findScores('PHQ-9: 14 (2025-03-02). GAD-7 9; BDI-II = 22 on 2024-12-01');
    expect(scores.map((score) => [score.instrument, score.administered_at])).toEqual([
      ['PHQ-9', '2025-03-02'],
      ['GAD-7', null],
      ['BDI-II', '2024-12-01'],
    ]);
  });

  it('reads labelled lines, headings with paragraphs under them, and sorted sentences', () => {
    const fields = readFields(
      'Name: Dev Patel\nMedications:\nlithium 300 mg twice daily\nbupropion 150 mg\n\nHe lives with two roommates. Denies homicidal ideation.',
    );
    expect(fields).toMatchObject({
      displayName: 'Dev Patel',
      firstName: 'Dev',
      lastName: 'Patel',
      medications: 'lithium 300 mg twice daily bupropion 150 mg',
      livingSituation: 'He lives with two roommates.',
      riskScreening: 'Denies homicidal ideation.',
    });
    expect(fields.medicalHistory).toBeUndefined();
  });
});
