import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { administer } from '../assessments/store.js';
import type { Db } from '../db.js';
import { buildServer } from '../server.js';
import { bearerOf, emptyDb, makeClinician, makePatient, makeSession, testConfig } from '../testing.js';
import { currentRisk, riskLine } from './current.js';
import { recordLevel } from './levels.js';
import { saveNssi, saveSafeT } from './assessments.js';
import { startWorkflow } from './workflow.js';

const at = (day: number) => `2026-03-${String(day).padStart(2, '0')}T17:00:00.000Z`;

type Setup = (db: Db, therapistId: number, patientId: number) => void;

const phq9 =
  (item9: number, day = 1): Setup =>
  (db, therapistId, patientId) => {
    administer(db, therapistId, {
      patientId,
      templateType: 'phq-9',
      responses: [2, 2, 2, 2, 2, 2, 2, 2, item9].map((value, index) => ({ index, value })),
      administeredAt: at(day),
    });
  };
const cssrs =
  (answers: number[], day = 1): Setup =>
  (db, therapistId, patientId) => {
    administer(db, therapistId, {
      patientId,
      templateType: 'cssrs',
      responses: answers.map((value, index) => ({ index, value })),
      administeredAt: at(day),
    });
  };
const documented =
  (level: string, day: number): Setup =>
  (db, therapistId, patientId) => {
    recordLevel(db, therapistId, patientId, { level, rationale: 'Reviewed in session.' }, at(day));
  };
const safeT =
  (riskLevel: string, day = 1): Setup =>
  (db, therapistId, patientId) => {
    saveSafeT(db, therapistId, { patient_id: patientId, content: {}, risk_level: riskLevel }, at(day));
  };
const nssi =
  (content: object, day = 1): Setup =>
  (db, therapistId, patientId) => {
    saveNssi(db, therapistId, { patient_id: patientId, content }, at(day));
  };
const note =
  (text: string, signed: boolean): Setup =>
  (db, _therapistId, patientId) => {
    makeSession(db, patientId, { date: '2026-03-01', signed, fields: { assessment: text } });
  };
const crisis: Setup = (db, therapistId, patientId) => {
  startWorkflow(db, therapistId, { patient_id: patientId }, at(1));
};

describe('the one current risk of a client', () => {
  let db: Db;
  let therapistId: number;
  beforeEach(() => {
    db = emptyDb();
    therapistId = makeClinician(db);
  });
  afterEach(() => db.close());

  it.each<[string, Setup[], string | null, string | null]>([
    ['nothing on file is unknown, not low', [], null, null],
    ['PHQ-9 item 9 not at all: a negative screen', [phq9(0)], 'low', 'phq9_item9'],
    ['PHQ-9 item 9 several days', [phq9(1)], 'moderate', 'phq9_item9'],
    ['PHQ-9 item 9 more than half the days', [phq9(2)], 'moderate', 'phq9_item9'],
    ['PHQ-9 item 9 nearly every day', [phq9(3)], 'high', 'phq9_item9'],
    ['C-SSRS wish to be dead only', [cssrs([1, 0, 0, 0, 0, 0])], 'low', 'cssrs'],
    ['C-SSRS active ideation without method', [cssrs([1, 1, 0, 0, 0, 0])], 'low', 'cssrs'],
    ['C-SSRS ideation with a method', [cssrs([1, 1, 1, 0, 0, 0])], 'moderate', 'cssrs'],
    ['C-SSRS intent with plan', [cssrs([1, 1, 1, 1, 1, 0])], 'high', 'cssrs'],
    ['C-SSRS behaviour', [cssrs([0, 0, 0, 0, 0, 1])], 'high', 'cssrs'],
    ['SAFE-T high', [safeT('high')], 'high', 'safe_t'],
    ['SAFE-T low', [safeT('low')], 'low', 'safe_t'],
    [
      'self-injury with suicidal intent',
      [nssi({ forms: { cut: true }, functions: { attempt_suicide: 4 } })],
      'high',
      'nssi',
    ],
    ['self-injury, severe form, no suicidal intent', [nssi({ forms: { cut: true } })], 'moderate', 'nssi'],
    ['self-injury, single superficial form', [nssi({ forms: { hair_pulling: true } })], 'low', 'nssi'],
    [
      'a signed note with passive suicidal thoughts',
      [note('Reports passive suicidal thoughts.', true)],
      'moderate',
      'note_scan',
    ],
    ['an unsigned draft is not yet a signal', [note('Reports passive suicidal thoughts.', false)], null, null],
    ['a signed note that denies SI', [note('Client denies SI/HI.', true)], null, null],
    ['an open crisis workflow', [crisis], 'high', 'crisis_workflow'],
    ['the gravest of several signals', [phq9(1, 1), cssrs([1, 1, 1, 1, 0, 0], 2), phq9(0, 3)], 'high', 'cssrs'],
    ['a later review lowers a high signal', [phq9(3, 1), documented('low', 2)], 'low', 'documented'],
    ['a review does not lower a signal made after it', [documented('low', 1), phq9(3, 2)], 'high', 'phq9_item9'],
    [
      'an old high superseded by a review, then a newer moderate',
      [cssrs([0, 0, 0, 0, 0, 1], 1), documented('low', 2), phq9(1, 3)],
      'moderate',
      'phq9_item9',
    ],
    ['a review raising the level stands', [phq9(1, 1), documented('high', 2)], 'high', 'documented'],
  ])('%s', (_name, setups, level, kind) => {
    const { id } = makePatient(db, therapistId);
    for (const setup of setups) setup(db, therapistId, id);
    const risk = currentRisk(db, id);
    expect(risk.level).toBe(level);
    expect(risk.source?.kind ?? null).toBe(kind);
    if (risk.source) expect(risk.source.at).toEqual(expect.any(String));
  });

  it('reads a signed note again once it is returned and signed with other words', () => {
    const { id } = makePatient(db, therapistId);
    const sessionId = makeSession(db, id, {
      date: '2026-03-01',
      signed: true,
      fields: { assessment: 'Client denies SI/HI.' },
    });
    expect(currentRisk(db, id).level).toBeNull();
    // Returned by the supervisor, rewritten and signed again: the earlier reading must not stick.
    db.prepare(
      `UPDATE patient_sessions SET signed_at = ?, fields = json_set(fields, '$.assessment', ?) WHERE id = ?`,
    ).run('2026-03-02T17:00:00.000Z', 'Passive suicidal thoughts this week, no plan.', sessionId);
    expect(currentRisk(db, id)).toMatchObject({ level: 'moderate', source: { kind: 'note_scan' } });
  });

  it.each<[string, string | null, string | null]>([
    ['Denies suicidal ideation; no history of self-harm.', 'low', 'intake_screening'],
    ['Elevated risk: recent self-harm (cutting), lives alone.', 'high', 'intake_screening'],
    ['Passive suicidal ideation last month, no plan.', 'moderate', 'intake_screening'],
    ['not assessed', null, null],
  ])('reads the intake screening %j', (screening, level, kind) => {
    const { id } = makePatient(db, therapistId, { risk_screening: screening });
    const risk = currentRisk(db, id);
    expect([risk.level, risk.source?.kind ?? null]).toEqual([level, kind]);
  });

  it('says the current risk in one line for the assistant, unknown as not assessed', () => {
    const { id } = makePatient(db, therapistId);
    expect(riskLine(db, therapistId, currentRisk(db, id))).toBe('Current risk: Not assessed');
    phq9(3)(db, therapistId, id);
    expect(riskLine(db, therapistId, currentRisk(db, id))).toBe('Current risk: High (PHQ-9 item 9, 2026-03-01)');
  });

  it('lets a documented level, whenever dated, stand over the intake screening', () => {
    const { id } = makePatient(db, therapistId, { risk_screening: 'Elevated risk: recent self-harm.' });
    documented('low', 1)(db, therapistId, id);
    expect(currentRisk(db, id)).toMatchObject({ level: 'low', source: { kind: 'documented' } });
  });
});

describe('every view carries the same current risk', () => {
  let app: FastifyInstance;
  afterEach(() => app.close());

  it('grades item 9 on the acuity board by how often: nearly every day is high, several days moderate', async () => {
    app = buildServer(testConfig({ demo: false }));
    const therapistId = makeClinician(app.db, { credential_type: 'licensed' });
    const headers = bearerOf(app, therapistId);
    const ids: number[] = [];
    for (const item9 of [1, 3, 0]) {
      const { id } = makePatient(app.db, therapistId);
      ids.push(id);
      phq9(item9)(app.db, therapistId, id);
    }
    const board = (await app.inject({ method: 'GET', url: '/api/patients/acuity-board', headers })).json() as {
      items: { patient_id: number; highest: string; reasons: { reason: string; detail: string }[] }[];
    };
    expect(board.items.map((item) => [item.patient_id, item.highest])).toEqual([
      [ids[1], 'high'],
      [ids[0], 'medium'],
    ]);
    expect(board.items[0]?.reasons).toEqual([
      expect.objectContaining({ reason: 'PHQ-9 item 9 endorsed', detail: 'PHQ-9 item 9: nearly every day.' }),
      expect.objectContaining({ reason: 'No safety plan' }),
    ]);
  });

  it('the chart, caseload list, outcomes caseload and acuity board agree, and unknown stays unknown', async () => {
    app = buildServer(testConfig({ demo: false }));
    const therapistId = makeClinician(app.db, { credential_type: 'licensed' });
    const headers = bearerOf(app, therapistId);
    const get = async (url: string) => (await app.inject({ method: 'GET', url: `/api${url}`, headers })).json();
    const flagged = makePatient(app.db, therapistId, { risk_screening: 'Denies SI/HI.' });
    const unknown = makePatient(app.db, therapistId);
    await app.inject({
      method: 'POST',
      url: '/api/assessments',
      headers,
      payload: {
        patient_id: flagged.id,
        template_type: 'phq-9',
        responses: [2, 2, 2, 2, 2, 2, 2, 2, 3].map((value, index) => ({ index, value })),
      },
    });
    const views = async (id: number) => {
      const header = await get(`/patients/${id}/chart-header`);
      const intelligence = await get(`/patients/${id}/case-intelligence`);
      const list = (await get('/patients')) as { id: number; current_risk: { level: string | null } }[];
      const outcomes = (await get('/assessments/caseload')) as {
        patient_id: number;
        current_risk: { level: string | null };
      }[];
      const board = (await get('/patients/acuity-board')) as {
        items: { patient_id: number; current_risk: { level: string } }[];
      };
      return {
        own: (await get(`/crisis/current-risk/${id}`)).level,
        header: header.current_risk.level,
        headerChip: header.risk_level?.level ?? null,
        intelligence: intelligence.status.current_risk.level,
        list: list.find((row) => row.id === id)?.current_risk.level,
        outcomes: outcomes.find((row) => row.patient_id === id)?.current_risk.level,
        board: board.items.find((item) => item.patient_id === id)?.current_risk.level ?? null,
      };
    };
    expect(await views(flagged.id)).toEqual({
      own: 'high',
      header: 'high',
      headerChip: 'high',
      intelligence: 'high',
      list: 'high',
      outcomes: 'high',
      board: 'high',
    });
    expect(await views(unknown.id)).toEqual({
      own: null,
      header: null,
      headerChip: null,
      intelligence: null,
      list: null,
      outcomes: null,
      board: null,
    });
    const other = bearerOf(app, makeClinician(app.db));
    expect(
      (await app.inject({ method: 'GET', url: `/api/crisis/current-risk/${flagged.id}`, headers: other })).statusCode,
    ).toBe(404);
  });
});
