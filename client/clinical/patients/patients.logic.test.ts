import { describe, expect, it } from 'vitest';
import {
  measureLabel,
  applyListFilter,
  archiveManyLabel,
  canDeletePermanently,
  importResultLines,
  isStale,
  listQuery,
  measureChip,
  retentionMessage,
  rowStatus,
  signalsRisk,
  sortRows,
} from './patients.logic';
import type { PatientRow } from './types';

const row = (id: number, extra: Partial<PatientRow> = {}): PatientRow => ({ id, display_name: `Client ${id}`, ...extra });
const NOW = new Date('2025-06-30T12:00:00Z');

describe('list query', () => {
  it.each([
    ['active', '', ''],
    ['active', '  ', ''],
    ['archived', '', '?status=archived'],
    ['all', 'ann lee', '?search=ann+lee&include_archived=true'],
  ] as const)('%s + %j → %j', (status, search, query) => {
    expect(listQuery(status, search)).toBe(query);
  });
});

describe('sorting', () => {
  it('"recent" keeps every dated row above every undated row, undated by last update', () => {
    const rows = [
      row(1, { updated_at: '2025-06-29T10:00:00Z' }),
      row(2, { last_session_date: '2025-01-10', updated_at: '2020-01-01T00:00:00Z' }),
      row(3, { updated_at: '2025-06-30 09:00:00' }),
      row(4, { last_session_date: '2025-06-01' }),
      row(5),
    ];
    expect(sortRows(rows, 'recent').map((r) => r.id)).toEqual([4, 2, 3, 1, 5]);
  });

  it('"name" uses the display name, else the chart code, with locale collation', () => {
    const rows = [
      row(1, { display_name: 'émile' }),
      row(2, { display_name: null, client_id: 'CLT-002' }),
      row(3, { display_name: 'Zoe' }),
      row(4, { display_name: 'adam' }),
    ];
    expect(sortRows(rows, 'name').map((r) => r.id)).toEqual([4, 2, 1, 3]);
  });

  it('"sessions" puts the highest count first', () => {
    expect(sortRows([row(1, { session_count: 2 }), row(2), row(3, { session_count: 9 })], 'sessions').map((r) => r.id)).toEqual([3, 1, 2]);
  });
});

describe('stale', () => {
  it.each([
    ['2025-05-30', true],
    ['2025-05-31', false],
    ['2025-06-29', false],
    [null, false],
    ['', false],
  ])('last session %j → stale %s', (date, stale) => {
    expect(isStale(row(1, { last_session_date: date }), NOW)).toBe(stale);
  });
});

describe('risk text', () => {
  it.each([
    ['', false],
    ['Low', false],
    ['  not assessed ', false],
    ['N/A', false],
    ['unknown', false],
    ['No risk factors reported.', true],
    ['Elevated: recent self harm', true],
    ['history of selfharm', true],
    ['self-harm in 2019', true],
    ['Suicidality screened', true],
    ['passive suicidal ideation', true],
    ['homicidal thoughts denied', true],
    ['risky driving', false],
    ['low mood, no concerns', false],
    ['acute', true],
  ])('%j → %s', (text, risk) => {
    expect(signalsRisk(text)).toBe(risk);
  });
});

describe('filters', () => {
  const rows = [
    row(1, { last_session_date: '2025-01-01', open_forms_count: 2, risk_screening: 'low' }),
    row(2, { risk_screening: 'Elevated risk' }),
    row(3, { last_session_date: '2025-06-28' }),
  ];
  it.each([
    ['stale', [1]],
    ['forms', [1]],
    ['risk', [2]],
    [null, [1, 2, 3]],
  ] as const)('%s keeps %j', (filter, ids) => {
    expect(applyListFilter(rows, filter, NOW).map((r) => r.id)).toEqual(ids);
  });
});

describe('row badges and actions', () => {
  it.each([
    [{ status: 'archived', session_count: 4 }, 'Archived', true],
    [{ session_count: 0 }, 'New', false],
    [{}, 'New', false],
    [{ session_count: 3, status: 'active' }, 'Active', false],
    [{ session_count: 3, is_sample: true }, 'Active', true],
    [{ session_count: 3, client_id: 'demo-004' }, 'Active', true],
  ] as const)('%j → %s, permanent delete %s', (extra, badge, deletable) => {
    expect(rowStatus(row(1, extra))).toBe(badge);
    expect(canDeletePermanently(row(1, extra))).toBe(deletable);
  });

  it.each([
    [{ type: 'phq9', score: 14, trend: 'down' }, 'PHQ-9 14 ▼'],
    [{ type: 'cssrs', score: 0, trend: 'up' }, 'C-SSRS 0 ▲'],
    [{ type: 'bdi2', score: 20 }, 'BDI2 20'],
    [null, null],
  ])('measure %j → %j', (measure, chip) => {
    expect(measureChip(measure)).toBe(chip);
  });

  it('names the batch archive in the singular for one client', () => {
    expect([archiveManyLabel(1), archiveManyLabel(3)]).toEqual(['Archive 1 client', 'Archive 3 clients']);
  });
});

describe('retention message', () => {
  it.each([
    [{}, "This record is still under retention and can't be permanently deleted yet. You can archive it instead."],
    [
      { retention_until: '2032-04-01', legal_hold: true, signed_notes: 3 },
      "This record is still under retention until 2032-04-01 and can't be permanently deleted yet. It is also on legal hold. It has 3 signed clinical note(s), so it is a real clinical record. You can archive it instead.",
    ],
    [
      { signed_notes: 0, legal_hold: false },
      "This record is still under retention and can't be permanently deleted yet. You can archive it instead.",
    ],
  ])('%j', (refusal, message) => {
    expect(retentionMessage(refusal)).toBe(message);
  });
});

describe('import result', () => {
  it('writes one parenthesis and only the counts that happened', () => {
    expect(importResultLines({ created_count: 4 })).toEqual(['Imported 4 client(s) into Nuvo.']);
    expect(importResultLines({ created_count: 0, skipped_count: 2, error_count: 1 })).toEqual([
      'Imported 0 client(s) into Nuvo.',
      '2 skipped (already in your caseload).',
      '1 had errors.',
    ]);
    expect(
      importResultLines({
        created_count: 1,
        error_count: 2,
        errors: [
          { row: 3, reason: "That email doesn't look right. Double-check and try again." },
          { row: 5, reason: 'Enter a real date of birth, not in the future.' },
        ],
      }),
    ).toEqual([
      'Imported 1 client(s) into Nuvo.',
      '2 had errors.',
      "Row 3: That email doesn't look right. Double-check and try again.",
      'Row 5: Enter a real date of birth, not in the future.',
    ]);
  });
});

describe('a measure on the caseload', () => {
  it.each([
    ['phq9', 'PHQ-9'],
    ['self-care-quick', 'Self-Care Quick'],
    ['gad-7', 'GAD-7'],
    ['something-new', 'SOMETHING-NEW'],
  ])('%s reads as %s, its name, not its code', (type, label) => {
    expect(measureLabel(type)).toBe(label);
  });
});
