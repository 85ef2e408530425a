import { phrase, translate } from '../../core/i18n';
import type { SessionRecord } from './types';

const str = (value: unknown): string => (typeof value === 'string' ? value : '');

export const SESSION_FILTERS = ['All', 'INTAKE', 'SOAP', 'BIRP', 'DAP', 'GIRP'] as const;
export type SessionFilter = (typeof SESSION_FILTERS)[number];

const formatOf = (session: SessionRecord) => (str(session.note_format) || 'SOAP').toUpperCase();

export function sessionFormatLabel(session: SessionRecord): string {
  const format = formatOf(session);
  return format === 'INTAKE' ? translate('Intake') : format;
}

export function filterSessions(sessions: readonly SessionRecord[], filter: SessionFilter): SessionRecord[] {
  if (filter === 'All') return [...sessions];
  return sessions.filter((s) => {
    const format = formatOf(s);
    if (filter === 'INTAKE') return format === 'INTAKE';
    return format === filter || (format === 'INTAKE' && str(s.generated_note_format).toUpperCase() === filter);
  });
}

/** History numbers: the list is newest first, and the oldest session is number 1. */
export function sessionNumbers(sessions: readonly SessionRecord[]): Map<number, number> {
  return new Map(sessions.map((s, index) => [s.id, sessions.length - index]));
}

export type SessionView = 'analysis' | 'note' | 'plan';

export function defaultSessionView(session: SessionRecord): SessionView {
  return str(session.ai_feedback).trim() ? 'analysis' : 'note';
}

export function sessionCopyText(session: SessionRecord, view: SessionView): string {
  if (view === 'analysis') return str(session.ai_feedback);
  if (view === 'plan') return str(session.treatment_plan);
  return [
    [phrase('Subjective'), session.subjective],
    [phrase('Objective'), session.objective],
    [phrase('Assessment'), session.assessment],
    [phrase('Plan'), session.plan],
  ]
    .filter(([, text]) => str(text).trim())
    .map(([label, text]) => `${translate(String(label))}:\n${str(text).trim()}`)
    .join('\n\n');
}
