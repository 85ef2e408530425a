import { sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';

/** The service's chart draft; the review step reads the rest. */
export interface ChartDraft {
  fields?: Record<string, unknown>;
  draftSections?: Record<string, unknown>;
  assessments?: unknown[];
  suggested_initials?: string;
}

export const importKeys = {
  all: ['import'] as const,
};

/** Structures pasted text; `text` is exactly what the preview showed. */
export const buildFromPaste = (text: string) =>
  sendJson<ChartDraft>(
    'POST',
    '/ai/intake-paste',
    { text, sourceName: 'pasted from EHR' },
    { fallback: phrase('Nuvo could not build the chart. Please try again.') },
  );
