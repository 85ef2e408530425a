import { describe, expect, it } from 'vitest';
import { mapSpeaker, openCareUnit, relationshipLabel, setPresent } from './careUnit.logic';

const maya = { id: 11, display_name: 'Maya Chen', relationship_type: 'Partner' };
const theo = { id: 12, display_name: 'Theo Chen', relationship_type: 'Partner' };

describe('care unit', () => {
  it('a speaker choice is provisional and "Unmapped" removes it', () => {
    const map = mapSpeaker({}, 'speaker_2', maya);
    expect(map).toEqual({ speaker_2: { patient_id: 11, label: 'Maya Chen', confirmed: false } });
    expect(mapSpeaker(map, 'speaker_2', null)).toEqual({});
  });

  it('marking a member absent unmaps their speakers and keeps the others', () => {
    const map = mapSpeaker(mapSpeaker({}, 'speaker_1', maya), 'speaker_2', theo);
    const next = setPresent([11, 12], map, 12, false);
    expect(next.present_member_ids).toEqual([11]);
    expect(Object.keys(next.speaker_map)).toEqual(['speaker_1']);
    expect(setPresent(next.present_member_ids, next.speaker_map, 12, true).present_member_ids).toEqual([11, 12]);
  });

  it.each([
    [
      'the record columns first',
      {
        present_member_ids_json: '[12]',
        speaker_map_json: '{"speaker_1":{"patient_id":12,"label":"Theo Chen","confirmed":false}}',
        relational_modality: 'eft_couples',
      },
      { presentMemberIds: [11], speakerMap: {}, relationalModality: 'family_systems' },
      {
        present_member_ids: [12],
        speaker_map: { speaker_1: { patient_id: 12, label: 'Theo Chen', confirmed: false } },
        relational_modality: 'eft_couples',
      },
    ],
    [
      'else the workspace copy',
      { present_member_ids_json: null, speaker_map_json: 'not json' },
      {
        presentMemberIds: [11, 'x'],
        speakerMap: { speaker_3: { patient_id: 11, label: 'Maya Chen' }, bogus: { patient_id: 1 } },
        relationalModality: 'family_systems',
      },
      {
        present_member_ids: [11],
        speaker_map: { speaker_3: { patient_id: 11, label: 'Maya Chen', confirmed: false } },
        relational_modality: 'family_systems',
      },
    ],
    [
      'speakers named in the transcript without a chart member, dropping unnamed ones',
      {
        speaker_map_json:
          '{"speaker_1":{"patient_id":null,"label":"Therapist","confirmed":false},"speaker_2":{"patient_id":null,"label":" "}}',
      },
      {},
      {
        present_member_ids: [],
        speaker_map: { speaker_1: { patient_id: null, label: 'Therapist', confirmed: false } },
        relational_modality: '',
      },
    ],
    ['nothing recorded', {}, {}, { present_member_ids: [], speaker_map: {}, relational_modality: '' }],
  ])('reopening reads %s', (_, record, workspace, expected) => {
    expect(openCareUnit({ id: 1, ...record }, workspace)).toEqual(expected);
  });
});

it.each([
  ['family_member', { known: true, text: 'Family member' }],
  ['Partner', { known: true, text: 'Partner' }],
  ['step-grandmother', { known: false, text: 'step-grandmother' }],
  ['  ', null],
  [null, null],
])('relationship %j reads %j', (value, label) => {
  expect(relationshipLabel(value)).toEqual(label);
});
