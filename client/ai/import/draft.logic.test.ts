import { describe, expect, it } from 'vitest';
import {
  applyUpdates,
  chartRecordFrom,
  initialChartName,
  keyedScores,
  mergeBody,
  proposedChanges,
  scoresToImport,
  type FoundScore,
  type ReviewValues,
} from './draft.logic';

const score = (over: Partial<FoundScore>): FoundScore => ({
  instrument: 'PHQ-9',
  template_type: 'phq-9',
  total_score: 14,
  max_score: 27,
  severity_label: 'Moderate',
  administered_at: '2025-03-02',
  notes: '',
  supported: true,
  ...over,
});

const values = (over: Partial<ReviewValues> = {}): ReviewValues => ({
  chartName: 'M.G.',
  clientType: 'individual',
  concerns: 'Panic attacks',
  fields: {},
  sections: {},
  ...over,
});

describe('opening the review', () => {
  it.each([
    ['scrubbed, placeholder name, no initials', 'scrubbed', { fields: { displayName: '[NAME]' } }, ''],
    ['scrubbed, placeholder name, initials found', 'scrubbed', { fields: { displayName: '[NAME]' }, suggested_initials: 'M.G.' }, 'M.G.'],
    ['scrubbed, a code kept as written', 'scrubbed', { fields: { displayName: 'Client 4471' } }, 'Client 4471'],
    ['exact, display name', 'exact', { fields: { displayName: 'Maria G.', firstName: 'Maria' } }, 'Maria G.'],
    ['exact, first and last name', 'exact', { fields: { firstName: 'Maria', lastName: 'Gonzalez' } }, 'Maria Gonzalez'],
    ['exact, only the suggestion', 'exact', { client_name_suggestion: 'Maria' }, 'Maria'],
  ] as const)('%s', (_, mode, draft, expected) => {
    expect(initialChartName(draft, mode)).toBe(expected);
  });

  it('includes only scores that can be imported, with keys that tell repeats apart', () => {
    const keyed = keyedScores([
      score({}),
      score({}),
      score({ instrument: 'BDI-II', template_type: 'bdi-ii', supported: false, max_score: null }),
      score({ total_score: null }),
      score({ total_score: 31 }),
    ]);
    expect(keyed.map((s) => s.included)).toEqual([true, true, false, false, false]);
    expect(new Set(keyed.map((s) => s.key)).size).toBe(5);
  });
});

describe('the chart record', () => {
  it('drops placeholders from names and contacts, sends empty as null, and falls back to the sections', () => {
    const record = chartRecordFrom(
      values({
        fields: { firstName: '[NAME]', lastName: 'Gonzalez', phone: 'Cell [PHONE]', email: '', medications: 'sertraline 50 mg' },
        sections: { riskAndSafety: 'Denies SI.', clinicalObservations: 'Tearful, oriented.' },
      }),
    );
    expect(record).toMatchObject({
      display_name: 'M.G.',
      first_name: null,
      last_name: 'Gonzalez',
      phone: null,
      email: null,
      medications: 'sertraline 50 mg',
      risk_screening: 'Denies SI.',
      mental_status_observations: 'Tearful, oriented.',
      presenting_concerns: 'Panic attacks',
      treatment_goals: null,
    });
  });
});

describe('adding to an existing chart', () => {
  const chart = { id: 7, phone: '555-0100', medical_history: 'Asthma since childhood; uses an inhaler.', medications: 'sertraline 50 mg' };
  const record = chartRecordFrom(
    values({
      concerns: '',
      fields: { phone: '555-0199', medicalHistory: 'uses an inhaler', medications: 'trazodone 50 mg at night', gender: 'Female' },
    }),
  );
  const changes = proposedChanges(chart, record);

  it('fills empty fields, appends new text, and never repeats what is there or adds a second phone', () => {
    expect(changes.map((c) => [c.key, c.kind])).toEqual([
      ['medications', 'append'],
      ['gender', 'fill'],
    ]);
  });

  it('writes fills as they are and appends under a dated stamp; unticked changes are left out', () => {
    const today = new Date(2026, 11, 13, 9);
    expect(mergeBody(changes, new Set(['medications', 'gender']), today)).toEqual({
      medications: 'sertraline 50 mg\n\n[Imported from documents Dec 13, 2026]\ntrazodone 50 mg at night',
      gender: 'Female',
    });
    expect(mergeBody(changes, new Set(['gender']), today)).toEqual({ gender: 'Female' });
  });
});

describe('scores and the review chat', () => {
  it('imports included, importable, dated scores; the instrument name becomes the note when it differs', () => {
    const keyed = keyedScores([
      score({ instrument: 'PHQ9' }),
      score({ template_type: 'gad-7', instrument: 'GAD-7', administered_at: null }),
      score({ instrument: 'PCL-5', template_type: 'pcl-5', total_score: 41, max_score: 80 }),
    ]);
    keyed[2] = { ...keyed[2]!, included: false };
    expect(scoresToImport(keyed)).toEqual([{ template_type: 'phq-9', total_score: 14, administered_at: '2025-03-02', notes: 'PHQ9' }]);
  });

  it('applies a new name, merged fields and sections, and a new score list; a new presenting section replaces the concerns', () => {
    const before = values({ fields: { medications: 'old', diagnoses: 'F41.1' } });
    const result = applyUpdates(before, keyedScores([score({})]), {
      chart_name: 'K.L.',
      fields: { medications: 'none' },
      draftSections: { presentingConcerns: 'Sleep' },
      assessments: [score({ total_score: 11 })],
    });
    expect(result.applied).toBe(true);
    expect(result.values).toMatchObject({ chartName: 'K.L.', concerns: 'Sleep', fields: { medications: 'none', diagnoses: 'F41.1' } });
    expect(result.scores.map((s) => [s.total_score, s.included])).toEqual([[11, true]]);
    expect(applyUpdates(before, [], {}).applied).toBe(false);
  });
});
