import { apiUpload, getJson, readBody, refusal, sendJson } from '../../core/api';
import { phrase, translate } from '../../core/i18n';
import type { PatientRecord } from '../../clinical/patients';
import type { ChartDraft, FoundScore, ReviewUpdates } from './draft.logic';
import type { QuickAnswer } from './quick.logic';

export type { ChartDraft };

export const importKeys = {
  all: ['import'] as const,
  chart: (id: number) => ['import', 'chart', id] as const,
};

/** Structures pasted text; `text` is exactly what the preview showed. */
export const buildFromPaste = (text: string) =>
  sendJson<ChartDraft>(
    'POST',
    '/ai/intake-paste',
    { text, sourceName: 'pasted from EHR' },
    { fallback: phrase('Nuvo could not read that. Try pasting a bit more.') },
  );

export interface Analysis {
  doc_type: string;
  facts: string;
  client_name_hint: string;
  assessments: FoundScore[];
}

export const analyzeDocument = (name: string, text: string) =>
  sendJson<Analysis>('POST', '/ai/intake-analyze', { name, text }, { fallback: phrase('Nuvo could not analyse that document.') });

export const aggregateDocuments = (analyses: (Analysis & { name: string })[], documents: { name: string; text: string }[]) =>
  sendJson<ChartDraft>(
    'POST',
    '/ai/intake-aggregate',
    { analyses, documents },
    { fallback: phrase('Nuvo could not aggregate the documents.') },
  );

export interface ReviewChatRequest {
  question: string;
  chartName: string;
  draft: { draftSections: Record<string, string | undefined>; fields: Record<string, string | undefined> };
  assessments: Pick<FoundScore, 'instrument' | 'total_score' | 'administered_at' | 'severity_label' | 'notes'>[];
  documents: { name: string; doc_type: string }[];
  facts: string;
  messages: { role: 'user' | 'assistant'; content: string }[];
}

export const askReview = (body: ReviewChatRequest) =>
  sendJson<{ answer?: string; updates?: ReviewUpdates }>('POST', '/ai/intake-review-chat', body, {
    fallback: phrase('Nuvo could not answer that.'),
  });

export const fetchChart = (id: number, signal?: AbortSignal) =>
  getJson<PatientRecord>(`/patients/${id}`, { fallback: phrase('Could not load that chart.'), signal });

export const createChart = (record: Record<string, string | null>) =>
  sendJson<PatientRecord>('POST', '/patients', record, { fallback: phrase('Could not save the chart.') });

export const updateChart = (id: number, body: Record<string, string>) =>
  sendJson<PatientRecord>('PUT', `/patients/${id}`, body, { fallback: phrase('Could not update the chart.') });

export const importScores = (
  patientId: number,
  assessments: { template_type: string; total_score: number; administered_at: string; notes: string }[],
) =>
  sendJson<{ imported?: number }>(
    'POST',
    '/assessments/import',
    { patient_id: patientId, assessments },
    { fallback: phrase('The scores could not be imported.') },
  );

/** The phone's one-file import: a recording is transcribed first, anything else read as a document. */
export async function quickImport(kind: 'audio' | 'document', file: File): Promise<QuickAnswer | null> {
  const form = new FormData();
  form.append('file', file, file.name);
  let response: Response;
  try {
    response = await apiUpload(kind === 'audio' ? '/ai/audio-import' : '/ai/intake-import', form);
  } catch {
    throw new Error(translate('Import failed'));
  }
  if (!response.ok) throw await refusal(response, phrase('Import failed'));
  return (await readBody(response)) as QuickAnswer | null;
}
