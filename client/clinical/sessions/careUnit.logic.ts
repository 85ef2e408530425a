import { phrase } from '../../core/i18n';
import type { SessionRecord } from './types';

export const SPEAKERS = ['speaker_1', 'speaker_2', 'speaker_3', 'speaker_4'] as const;
export type SpeakerKey = (typeof SPEAKERS)[number];
export interface SpeakerEntry {
  patient_id: number | null;
  label: string;
  confirmed: boolean;
}
export type SpeakerMap = Record<string, SpeakerEntry>;

export const MODALITIES = [
  { value: 'eft_couples', label: phrase('EFT couples') },
  { value: 'family_systems', label: phrase('Family systems') },
] as const;

export interface MemberChart {
  id: number;
  display_name?: string | null;
  client_id?: string | null;
  relationship_type?: string | null;
}

export const memberName = (member: MemberChart) => (member.display_name ?? '').trim() || (member.client_id ?? '').trim() || `#${member.id}`;

function parseJson(value: unknown): unknown {
  if (typeof value !== 'string' || !value.trim()) return undefined;
  try {
    return JSON.parse(value) as unknown;
  } catch {
    return undefined;
  }
}

const ids = (value: unknown): number[] | null =>
  Array.isArray(value) ? value.filter((id): id is number => Number.isSafeInteger(id) && (id as number) > 0) : null;

function speakers(value: unknown): SpeakerMap | null {
  if (!value || typeof value !== 'object' || Array.isArray(value)) return null;
  const map: SpeakerMap = {};
  for (const key of SPEAKERS) {
    const entry = (value as Record<string, unknown>)[key];
    if (!entry || typeof entry !== 'object') continue;
    const { patient_id, label, confirmed } = entry as Record<string, unknown>;
    const name = typeof label === 'string' ? label : '';
    // A speaker named in the transcript but not tied to a chart keeps its name.
    const named = patient_id === null && name.trim() !== '';
    if (!Number.isSafeInteger(patient_id) && !named) continue;
    map[key] = { patient_id: named ? null : (patient_id as number), label: name, confirmed: confirmed === true };
  }
  return map;
}

/**
 * Who was in the room and who spoke, as a saved session holds it: the record's own columns,
 * else the copy kept in the note's workspace (older records wrote only that one).
 */
export function openCareUnit(
  record: SessionRecord,
  workspace: Record<string, unknown>,
): { present_member_ids: number[]; speaker_map: SpeakerMap; relational_modality: string } {
  const present = ids(parseJson(record.present_member_ids_json)) ?? ids(workspace.presentMemberIds) ?? [];
  const map = speakers(parseJson(record.speaker_map_json)) ?? speakers(workspace.speakerMap) ?? {};
  const modality =
    typeof record.relational_modality === 'string' && record.relational_modality
      ? record.relational_modality
      : typeof workspace.relationalModality === 'string'
        ? workspace.relationalModality
        : '';
  return { present_member_ids: present, speaker_map: map, relational_modality: modality };
}

/**
 * Marks a member present or absent. A speaker mapped to someone who has left the list is
 * unmapped with them: a transcript line must never be attributed to a person not in the room.
 */
export function setPresent(
  present: readonly number[],
  map: SpeakerMap,
  memberId: number,
  on: boolean,
): { present_member_ids: number[]; speaker_map: SpeakerMap } {
  const next = on ? [...new Set([...present, memberId])] : present.filter((id) => id !== memberId);
  const kept: SpeakerMap = {};
  for (const [key, entry] of Object.entries(map)) if (entry.patient_id === null || next.includes(entry.patient_id)) kept[key] = entry;
  return { present_member_ids: next, speaker_map: kept };
}

/** Maps a speaker to a member (always provisional until confirmed), or unmaps it with null. */
export function mapSpeaker(map: SpeakerMap, speaker: SpeakerKey, member: MemberChart | null): SpeakerMap {
  const next = { ...map };
  if (member) next[speaker] = { patient_id: member.id, label: memberName(member), confirmed: false };
  else delete next[speaker];
  return next;
}

const RELATIONSHIPS: Record<string, string> = {
  partner: phrase('Partner'),
  spouse: phrase('Spouse'),
  family_member: phrase('Family member'),
  parent: phrase('Parent'),
  child: phrase('Child'),
  sibling: phrase('Sibling'),
  guardian: phrase('Guardian'),
};

/** A member's relationship as the chart names it: a known code as words, anything else as written. */
export function relationshipLabel(value: string | null | undefined): { known: boolean; text: string } | null {
  const raw = (value ?? '').trim();
  if (!raw) return null;
  const known = RELATIONSHIPS[raw.toLowerCase()];
  return known ? { known: true, text: known } : { known: false, text: raw };
}
