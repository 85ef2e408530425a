import type { Fields } from '../http.js';
import type { ChatMessage } from './provider.js';

/** A chart question: what a model is asked, and what the composer answers without one. */
export interface AiTask {
  messages: ChatMessage[];
  compose: () => string;
}

const str = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

const OVERVIEW_SYSTEM = [
  'You write a short clinical overview of one client for their therapist.',
  'Use only the chart facts given. Do not add diagnoses, scores, dates, risk judgements or events that are not in them.',
  'Where a fact is missing, say it is not recorded. Plain prose, at most five sentences, no headings.',
].join(' ');

/**
 * The chart overview, from the stored chart only (never from what the caller claims it holds).
 * The model gets the same facts the composer uses, so every number in either answer is one of
 * the chart's own.
 */
export function chartOverviewTask(record: Fields, sessions: Fields[], risk?: string): AiTask {
  const latest = sessions[0];
  const facts = [
    `Client: ${str(record.display_name) || str(record.client_id) || 'not recorded'}`,
    `Presenting concerns: ${str(record.presenting_concerns) || 'not recorded'}`,
    `Working diagnosis: ${str(record.diagnoses) || 'not recorded'}`,
    `Sessions on file: ${sessions.length}`,
    // The service's one current risk, so the overview never states a risk of its own.
    ...(risk ? [risk] : []),
  ];
  if (latest) {
    facts.push(`Most recent session date: ${String(latest.session_date)}`);
    if (str(latest.assessment)) facts.push(`Most recent assessment: ${str(latest.assessment)}`);
    if (str(latest.plan)) facts.push(`Most recent plan: ${str(latest.plan)}`);
  }
  return {
    messages: [
      { role: 'system', content: OVERVIEW_SYSTEM },
      { role: 'user', content: facts.join('\n') },
    ],
    compose: () => overviewOf(record, sessions),
  };
}

/**
 * A deterministic overview built from the chart's own fields, so the client's streaming and
 * persistence can be exercised without a model. Marked as local demo output.
 */
export function overviewOf(record: Fields, sessions: Fields[]): string {
  const name = str(record.display_name) || str(record.client_id) || 'This client';
  const raw = str(record.presenting_concerns);
  const concerns = raw ? raw.charAt(0).toLowerCase() + raw.slice(1) : 'concerns not yet recorded';
  const dx = str(record.diagnoses);
  const latest = sessions[0];
  const parts = [
    `${name} is in care for ${concerns.replace(/\.$/, '')}${dx ? ` (working diagnosis: ${dx.replace(/\.$/, '')})` : ''}, with ${sessions.length} session${sessions.length === 1 ? '' : 's'} on file.`,
  ];
  if (latest && str(latest.assessment))
    parts.push(`Most recent assessment (${String(latest.session_date)}): ${str(latest.assessment)}`);
  if (latest && str(latest.plan)) parts.push(`Plan: ${str(latest.plan)}`);
  parts.push('[Local demo draft from devservice; review before relying on it.]');
  return parts.join(' ');
}
