import { chartRecordFrom, clientTypeOf, initialChartName, initialConcerns, type ChartDraft } from './draft.logic';
import type { ScrubMode } from './preview.logic';

const AUDIO_NAME = /\.(m4a|mp3|wav|webm)$/i;

/** Recordings go to the transcribing call; everything else is read as a document. */
export const isAudio = (file: { name: string; type: string }): boolean => file.type.startsWith('audio/') || AUDIO_NAME.test(file.name);

export type QuickAnswer = ChartDraft & { patient_id?: unknown };

export type QuickOutcome = { kind: 'open'; id: number } | { kind: 'create'; record: Record<string, string | null> } | { kind: 'list' };

const filled = (values: Record<string, string | undefined> | undefined) =>
  Object.values(values ?? {}).some((value) => typeof value === 'string' && value.trim() !== '');

/**
 * What the phone does with the service's answer: open the chart it names, else make one at once
 * from what it read (there is no review on this path), else show the client list.
 */
export function quickOutcome(answer: QuickAnswer | null, mode: ScrubMode): QuickOutcome {
  const id = Number(answer?.patient_id);
  if (answer?.patient_id != null && Number.isInteger(id) && id > 0) return { kind: 'open', id };
  if (!answer || (!filled(answer.fields) && !filled(answer.draftSections))) return { kind: 'list' };
  const fields = answer.fields ?? {};
  const sections = answer.draftSections ?? {};
  const record = chartRecordFrom({
    chartName: initialChartName(answer, mode),
    clientType: clientTypeOf(fields.caseType),
    concerns: initialConcerns(answer),
    fields,
    sections,
  });
  // With no review to fill them in, the narrative sections stand in for the fields they cover.
  const fallback = (key: string, section: string | undefined) => {
    if (!record[key] && section?.trim()) record[key] = section.trim();
  };
  fallback('notes', sections.clientOverview);
  fallback('mental_health_history', sections.historyContext);
  fallback('strengths_protective_factors', sections.strengthsAndGoals);
  fallback('treatment_goals', sections.strengthsAndGoals);
  return { kind: 'create', record };
}
