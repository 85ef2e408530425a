import { phrase } from '../../core/i18n';
import type { SessionRecord } from './types';

export const CHECKLIST_STEPS = [
  { key: 'draft_completed', stamp: 'draft_completed_at', label: phrase('Draft completed'), dot: phrase('Draft') },
  { key: 'reviewed_by_trainee', stamp: 'reviewed_by_trainee_at', label: phrase('Reviewed by trainee'), dot: phrase('Reviewed') },
  { key: 'risk_safety_checked', stamp: 'risk_safety_checked_at', label: phrase('Risk/safety checked'), dot: phrase('Risk check') },
  { key: 'copied_to_ehr', stamp: 'copied_to_ehr_at', label: phrase('Copied to {name}'), dot: phrase('Copied to EHR') },
  { key: 'needs_supervision', stamp: null, label: phrase('Needs supervisor review'), dot: null },
  {
    key: 'discussed_in_supervision',
    stamp: 'discussed_in_supervision_at',
    label: phrase('Discussed in supervision'),
    dot: null,
  },
  { key: 'follow_up_completed', stamp: 'follow_up_completed_at', label: phrase('Follow-up completed'), dot: null },
] as const;

export type StepKey = (typeof CHECKLIST_STEPS)[number]['key'];
export type Checklist = Record<StepKey, boolean>;
export const PRIVATE_REFLECTION_WARNING = 'Private trainee reflection. Do not copy into an agency EHR note.';

const str = (value: unknown) => (typeof value === 'string' ? value : '');

function parseFlags(value: unknown): Record<string, unknown> {
  if (typeof value !== 'string') return {};
  try {
    const parsed: unknown = JSON.parse(value);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

/** The ticks a saved note carries: its flags, and any step whose time stamp is set. */
export function readChecklist(record: SessionRecord | null): Checklist {
  const flags = parseFlags(record?.copy_to_ehr_checklist_json);
  const list = {} as Checklist;
  for (const step of CHECKLIST_STEPS) {
    const stamped = step.stamp ? Boolean(str(record?.[step.stamp])) : Number(record?.needs_supervision) === 1;
    list[step.key] = flags[step.key] === true || stamped;
  }
  return list;
}

export function traineeStatus(list: Checklist): string {
  if (list.copied_to_ehr) return 'Copied to Agency EHR';
  if (list.needs_supervision) return 'Discuss in Supervision';
  if (list.reviewed_by_trainee) return 'Ready for Review';
  return 'Draft';
}

/**
 * The checklist part of a save. A step keeps the moment it was first ticked across later saves,
 * so the record shows when the trainee actually copied or reviewed the note.
 */
export function checklistFields(list: Checklist, record: SessionRecord | null, now: string, ehrName: string): Record<string, unknown> {
  const fields: Record<string, unknown> = {};
  for (const step of CHECKLIST_STEPS) {
    if (!step.stamp) continue;
    const kept = str(record?.[step.stamp]);
    fields[step.stamp] = list[step.key] ? kept || now : null;
  }
  fields.needs_supervision = list.needs_supervision ? 1 : 0;
  fields.copy_to_ehr_checklist_json = JSON.stringify(list);
  fields.trainee_note_status = traineeStatus(list);
  if (list.copied_to_ehr) fields.copied_to_ehr_name = ehrName;
  return fields;
}

/** The agency record system the trainee copies into, as the account or the note names it. */
export function ehrNameOf(therapist: Record<string, unknown> | null | undefined, record: SessionRecord | null): string {
  return str(therapist?.agency_ehr_name).trim() || str(record?.copied_to_ehr_name).trim() || 'agency EHR';
}

export function supervisionItem(input: {
  clientName: string;
  reflection: string;
  analysis: string;
  noteText: string;
  patientId: number;
  sessionId: number | null;
  reviewTicked: boolean;
}) {
  return {
    title: `Discuss note for ${input.clientName}`,
    details: input.reflection.trim() || input.analysis.trim() || input.noteText.slice(0, 1000),
    patient_id: input.patientId,
    session_id: input.sessionId,
    source: 'session_note',
    priority: input.reviewTicked ? 'high' : 'normal',
  };
}

/** The first four steps as the backlog shows them, done or not, with how many are done. */
export function backlogDots(row: Record<string, unknown>): { steps: { label: string; done: boolean }[]; done: number } {
  const list = readChecklist(row as SessionRecord);
  const steps = CHECKLIST_STEPS.slice(0, 4).map((step) => ({ label: step.dot ?? step.label, done: list[step.key] }));
  return { steps, done: steps.filter((s) => s.done).length };
}

/** The co-signature badge, only for notes the service says need one. */
export function cosignBadge(row: {
  cosign_required?: boolean | null;
  cosign_status?: string | null;
}): { label: string; color: string } | null {
  if (!row.cosign_required) return null;
  if (row.cosign_status === 'rejected') return { label: phrase('Changes requested'), color: 'orange' };
  if (row.cosign_status === 'cosigned') return { label: phrase('Co-signed'), color: 'teal' };
  if (row.cosign_status === 'pending') return { label: phrase('Pending co-sign'), color: 'yellow' };
  return null;
}
