import { describe, expect, it } from 'vitest';
import {
  cardMeasure,
  clientLabel,
  memberChartRows,
  memberInstruments,
  memberTrendWord,
  toggleChip,
  digestText,
  caseloadAlert,
  chartRows,
  improvementBar,
  narrative,
  nonResponderLine,
  readSnoozes,
  snooze,
  sparkline,
  visibleOverdue,
  urgentCaseload,
} from './outcomes.logic';
import type { ClientProgress, DigestPreview, NonResponder } from './types';

const measure = (count: number) => ({ count, baseline: 10, current: 8, severity: 'Mild', color: '#F59E0B', trend: 'STABLE' as const });

describe('chart card', () => {
  it('shows the measure given last, ties keeping PHQ-9 first', () => {
    const progress = {
      phq9: measure(2),
      gad7: measure(2),
      pcl5: measure(0),
      timeline: [
        { date: '2026-01-01', phq9: 10, gad7: 8 },
        { date: '2026-02-01', gad7: 6 },
      ],
      totalAssessments: 4,
      byMember: {},
    } satisfies ClientProgress;
    expect(cardMeasure(progress)).toBe('gad7');
    expect(cardMeasure({ ...progress, timeline: [{ date: '2026-01-01', phq9: 10, gad7: 8 }] })).toBe('phq9');
    expect(cardMeasure({ ...progress, phq9: measure(0), gad7: measure(0) })).toBeNull();
  });

  it('puts the target line at the target value on the scores scale', () => {
    const line = sparkline([20, 10], 5);
    // 20 is the top (y 2), 0 the bottom (y 62): the target 5 is a quarter of the way up.
    expect(line.points[0]?.y).toBe(2);
    expect(line.targetY).toBe(47);
    expect(sparkline([3, 2], 33).targetY).toBe(2);
  });

  it.each([
    [10, 9.6, 6],
    [10, 5, 50],
    [10, 0, 100],
    [0, 3, 0],
    [10, 14, 6],
  ])('baseline %d, current %d: bar %d%%', (baseline, current, width) => expect(improvementBar(baseline, current)).toBe(width));
});

describe('overview narrative', () => {
  const base = { avgPhq9: null, remissionRate: null, nonResponders: [] as NonResponder[] };
  it.each([
    [
      { ...base, activeClients: 0, improvements: 0 },
      'No active clients with assessments yet. Once you administer a few measures, Nuvo will read your caseload here.',
    ],
    [
      { ...base, activeClients: 8, improvements: 3 },
      'Across your 8 active clients, 3 are improving (38%). No one is off-track right now — your caseload looks stable.',
    ],
    [
      { ...base, activeClients: 1, improvements: 1 },
      'Across your 1 active client, 1 is improving (100%). No one is off-track right now — your caseload looks stable.',
    ],
    [
      {
        activeClients: 5,
        improvements: 2,
        avgPhq9: 9.4,
        remissionRate: 40,
        nonResponders: [{ client_label: 'Ana' }, { client_label: 'Ben' }, { client_label: 'Cy' }, { client_label: 'Di' }] as NonResponder[],
      },
      'Across your 5 active clients, 2 are improving (40%). Average PHQ-9 is 9.4. 40% have reached remission. 4 need a closer look: Ana, Ben, Cy.',
    ],
  ])('%j', (stats, text) => expect(narrative(stats)).toBe(text));

  it.each([
    [0, '+0%', 'Stalled'],
    [5, '+5%', 'Declining'],
    [-8, '\u22128%', 'Stalled'],
  ])('a non-responder changed %d%% reads %s, %s', (change, shown, badge) => {
    const line = nonResponderLine({
      patient_id: 1,
      client_label: 'A',
      baseline_score: 12,
      latest_score: 12,
      percent_change: change,
      assessments_count: 4,
    });
    expect(line.text).toBe(`PHQ-9 12 → 12 · ${shown}`);
    expect(line.badge).toBe(badge);
  });
});

describe('overdue snoozes', () => {
  const now = Date.parse('2026-03-01T10:00:00Z');
  const reminders = [
    { patient_id: 1, days_overdue: 3, template_types_overdue: ['phq-9'] },
    { patient_id: 2, days_overdue: null, template_types_overdue: ['phq-9', 'gad-7'] },
  ];
  it('hides a snoozed client for 7 days on this device', () => {
    const snoozes = snooze({}, 1, now);
    expect(visibleOverdue(reminders, snoozes, now).map((r) => r.patient_id)).toEqual([2]);
    expect(visibleOverdue(reminders, snoozes, now + 7 * 86_400_000).map((r) => r.patient_id)).toEqual([1, 2]);
  });
  it('ignores a damaged list', () => {
    expect(readSnoozes('{not json')).toEqual({});
    expect(readSnoozes('[1,2]')).toEqual({});
    expect(readSnoozes('{"1": "soon", "2": 5}')).toEqual({ 2: 5 });
  });
});

describe('tables and charts', () => {
  it.each([
    [{ has_critical_alert: true, days_since_assessment: 2 }, 'CRITICAL'],
    [{ has_critical_alert: false, days_since_assessment: 31 }, 'Overdue'],
    [{ has_critical_alert: false, days_since_assessment: 30 }, 'OK'],
    [{ has_critical_alert: false, days_since_assessment: null }, 'OK'],
  ])('%j is %s', (row, word) => expect(caseloadAlert(row)).toBe(word));

  it('keeps dates without a score as gaps', () => {
    expect(
      chartRows(
        [
          { date: 'd1', phq9: 9 },
          { date: 'd2', gad7: 4 },
        ],
        ['phq9', 'gad7'],
      ),
    ).toEqual([
      { date: 'd1', phq9: 9, gad7: null },
      { date: 'd2', phq9: null, gad7: 4 },
    ]);
  });
});

describe('the digest as text', () => {
  const digest: DigestPreview = {
    period: 'December 2026',
    generatedAt: '2026-12-13T10:00:00.000Z',
    stats: { totalPatients: 14, totalSessions7Days: 9, totalAssessments: 120, criticalAlerts: 3, improvements: 4, overdueCount: 2 },
    riskClients: [
      { patient_id: 1, client_label: 'Maya Brooks', alert_count: 1 },
      { patient_id: 2, client_label: '', display_name: null, client_id: 'C-1042', alert_count: 2 },
    ],
  };

  it('lists every figure and each client with critical alerts, singular for one', () => {
    expect(digestText(digest, 'Dec 13, 2026, 10:00 AM')).toBe(
      [
        'Nuvo Practice Digest, December 2026',
        'Generated: Dec 13, 2026, 10:00 AM',
        '',
        'Total Patients: 14',
        'Sessions (last 7 days): 9',
        'Total Assessments: 120',
        'Critical Alerts: 3',
        'Recent Improvements: 4',
        'Overdue Assessments: 2',
        '',
        'Clients with critical alerts:',
        '  - Maya Brooks (1 alert)',
        '  - C-1042 (2 alerts)',
      ].join('\n'),
    );
  });

  it('says so when no client has a critical alert', () => {
    expect(
      digestText({ ...digest, riskClients: [] }, 'now')
        .split('\n')
        .at(-1),
    ).toBe('No clients with critical alerts.');
  });

  it.each([
    [{ client_label: 'A.B.', display_name: 'Ann' }, 'A.B.'],
    [{ display_name: 'Ann', client_name: 'Anna' }, 'Ann'],
    [{ client_name: 'Anna', patient_name: 'Annie' }, 'Anna'],
    [{ patient_name: 'Annie', client_id: 'C-7' }, 'Annie'],
    [{ client_id: 'C-7' }, 'C-7'],
    [{ client_label: '  ' }, 'Client'],
  ])('names %j as %s', (row, label) => {
    expect(clientLabel(row)).toBe(label);
  });
});

describe('couple and family members', () => {
  const point = (date: string, score: number) => ({ date, score });
  const summary = { count: 2, baseline: 0, current: 0, severity: null, color: null, trend: 'STABLE' as const };
  const byMember = {
    Sarah: { ras: { ...summary, timeline: [point('2026-10-01', 18), point('2026-10-15', 22)] } },
    Alex: {
      ras: { ...summary, timeline: [point('2026-09-20', 24), point('2026-10-15', 21)] },
      'das-4': { ...summary, timeline: [point('2026-10-15', 12)] },
    },
  };

  it('merges and sorts dates across members, leaving a gap where one was not measured', () => {
    expect(memberChartRows(byMember, 'ras', ['Sarah', 'Alex'])).toEqual([
      { date: '2026-09-20', Sarah: null, Alex: 24 },
      { date: '2026-10-01', Sarah: 18, Alex: null },
      { date: '2026-10-15', Sarah: 22, Alex: 21 },
    ]);
    expect(memberChartRows(byMember, 'ras', ['Alex'])).toEqual([
      { date: '2026-09-20', Alex: 24 },
      { date: '2026-10-15', Alex: 21 },
    ]);
  });

  it('lists the instruments given, library order first', () => {
    expect(memberInstruments(byMember, ['das-4', 'ras', 'score-15'])).toEqual(['das-4', 'ras']);
  });

  it.each([
    [['Sarah', 'Alex'], 'Sarah', ['Alex']],
    [['Alex'], 'Sarah', ['Sarah', 'Alex']],
    [[], 'Alex', ['Alex']],
  ])('toggling from %j with %s shows %j', (shown, name, after) => {
    expect(toggleChip(shown, ['Sarah', 'Alex'], name)).toEqual(after);
  });

  it.each([
    ['IMPROVING', 'Improving'],
    ['worsening', 'Worsening'],
    ['STABLE', 'to Stable'],
    [null, 'to Stable'],
  ])('reads the trend %s as %s', (trend, word) => {
    expect(memberTrendWord(trend)).toBe(word);
  });
});

describe('the phone caseload, ordered by clinical urgency', () => {
  const row = (id: number, trend: string | null, risk_flags = 0, overdue_count = 0) => ({ id, trend, risk_flags, overdue_count });
  const rows = [
    row(1, 'IMPROVING', 2),
    row(2, 'improvement'),
    row(3, null),
    row(4, 'STABLE', 0, 1),
    row(5, 'worsening'),
    row(6, 'STABLE'),
    row(7, 'DETERIORATION'),
    row(8, 'IMPROVING', 0, 3),
  ];
  it.each([
    ['all', [5, 7, 1, 4, 8, 6, 2, 3]],
    ['attention', [5, 7, 1]],
    ['overdue', [4, 8]],
  ] as const)('%s: %j', (filter, ids) => {
    expect(urgentCaseload(rows, filter).map((r) => r.id)).toEqual(ids);
  });
});
