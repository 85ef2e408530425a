import { describe, expect, it } from 'vitest';
import { buildPayload, emptyNotes } from './note.logic';
import { backlogDots, checklistFields, readChecklist, supervisionItem, traineeStatus, type Checklist } from './trainee.logic';

const none: Checklist = {
  draft_completed: false,
  reviewed_by_trainee: false,
  risk_safety_checked: false,
  copied_to_ehr: false,
  needs_supervision: false,
  discussed_in_supervision: false,
  follow_up_completed: false,
};
const NOW = '2026-12-13T12:00:00.000Z';
const EARLIER = '2026-12-10T09:30:00.000Z';

describe('trainee note status', () => {
  it.each([
    [{}, 'Draft'],
    [{ draft_completed: true, risk_safety_checked: true }, 'Draft'],
    [{ reviewed_by_trainee: true }, 'Ready for Review'],
    [{ reviewed_by_trainee: true, needs_supervision: true }, 'Discuss in Supervision'],
    [{ needs_supervision: true, copied_to_ehr: true }, 'Copied to Agency EHR'],
    [{ copied_to_ehr: true }, 'Copied to Agency EHR'],
  ])('%j reads %s', (ticks, status) => {
    expect(traineeStatus({ ...none, ...ticks })).toBe(status);
  });
});

describe('checklist time stamps', () => {
  it.each([
    ['kept when already set', true, EARLIER, EARLIER],
    ['now when newly ticked', true, null, NOW],
    ['null when unticked', false, EARLIER, null],
    ['null when never ticked', false, null, null],
  ])('%s', (_, ticked, stored, expected) => {
    const record = { id: 4, reviewed_by_trainee_at: stored };
    const fields = checklistFields({ ...none, reviewed_by_trainee: ticked }, record, NOW, 'agency EHR');
    expect(fields.reviewed_by_trainee_at).toBe(expected);
  });

  it('round-trips through the record and names the agency system only when copied', () => {
    const ticked = { ...none, draft_completed: true, copied_to_ehr: true, needs_supervision: true };
    const fields = checklistFields(ticked, null, NOW, 'CareLogic');
    expect(fields).toMatchObject({ copied_to_ehr_at: NOW, needs_supervision: 1, copied_to_ehr_name: 'CareLogic' });
    expect(readChecklist({ id: 1, ...fields })).toEqual(ticked);
    expect(checklistFields(none, null, NOW, 'CareLogic')).not.toHaveProperty('copied_to_ehr_name');
  });
});

describe('trainee save payload', () => {
  it('keeps the reflection private in the workspace and as the supervision question', () => {
    const payload = buildPayload({
      notes: emptyNotes(),
      activeFormat: 'SOAP',
      intake: false,
      workspace: { sessionType: 'ongoing' },
      meta: {
        session_date: '2026-12-13',
        icd10_codes: '',
        cpt_code: '',
        duration_minutes: 50,
        present_member_ids: [],
        speaker_map: {},
        relational_modality: '',
      },
      relational: false,
      trainee: { fields: checklistFields({ ...none, reviewed_by_trainee: true }, null, NOW, 'x'), reflection: 'Was I too directive?' },
    });
    const workspace = JSON.parse(payload.notes_json as string).WORKSPACE;
    expect(workspace).toMatchObject({
      sessionType: 'ongoing',
      privateReflection: 'Was I too directive?',
      privateReflectionWarning: 'Private trainee reflection. Do not copy into an agency EHR note.',
    });
    expect(payload).toMatchObject({ supervision_question: 'Was I too directive?', trainee_note_status: 'Ready for Review' });
  });
});

describe('supervision item', () => {
  const base = {
    clientName: 'J. Rivera',
    reflection: '',
    analysis: '',
    noteText: 'x'.repeat(1500),
    patientId: 3,
    sessionId: null,
    reviewTicked: false,
  };
  it.each([
    ['the reflection first', { reflection: 'Ask about pacing', analysis: 'AI text' }, 'Ask about pacing'],
    ['else the analysis', { reflection: '  ', analysis: 'AI text' }, 'AI text'],
    ['else the first 1000 characters of the note', { reflection: '' }, 'x'.repeat(1000)],
  ] as [string, Partial<typeof base>, string][])('details are %s', (_, change, details) => {
    expect(supervisionItem({ ...base, ...change }).details).toBe(details);
  });
  it('is high priority when supervisor review is ticked', () => {
    const item = supervisionItem({ ...base, reflection: 'r', sessionId: 9, reviewTicked: true });
    expect(item).toEqual({
      title: 'Discuss note for J. Rivera',
      details: 'r',
      patient_id: 3,
      session_id: 9,
      source: 'session_note',
      priority: 'high',
    });
  });
});

it('backlog dots count the first four steps only', () => {
  const dots = backlogDots({
    draft_completed_at: EARLIER,
    copied_to_ehr_at: EARLIER,
    follow_up_completed_at: EARLIER,
    needs_supervision: 1,
  });
  expect(dots.steps.map((s) => [s.label, s.done])).toEqual([
    ['Draft', true],
    ['Reviewed', false],
    ['Risk check', false],
    ['Copied to EHR', true],
  ]);
  expect(dots.done).toBe(2);
});
