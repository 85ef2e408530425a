import { countIdentifiers, scrubIdentifiers, type DeidentifyResult } from '../deidentify';

export type ScrubMode = 'scrubbed' | 'exact';

/** The latest entity-pass run, with the text it ran on, so a stale one is never shown. */
export interface FullRun {
  input: string;
  result: DeidentifyResult;
}

export interface Preview {
  /** Exactly what leaves the machine when the clinician builds the chart. */
  text: string;
  count: number;
}

/**
 * What the clinician sees and what is sent, computed once: the entity-pass result when it ran over
 * this very text, else the pattern pass. In exact mode the text goes as typed.
 */
export function previewFor(input: string, mode: ScrubMode, full: FullRun | null): Preview {
  if (mode === 'exact') return { text: input, count: 0 };
  const text = passesShown(input, full) === 'patterns' ? scrubIdentifiers(input).text : (full?.result.text ?? '');
  return { text, count: countIdentifiers(text) };
}

/** Which passes made the previewed text: the pattern rules alone, then the entity library, then the model. */
export type Passes = 'patterns' | 'library' | 'model';

export function passesShown(input: string, full: FullRun | null): Passes {
  if (!full || full.input !== input) return 'patterns';
  if (full.result.nerApplied) return 'model';
  return full.result.libraryApplied ? 'library' : 'patterns';
}

/** "Build chart with Nuvo" needs at least 20 characters that are not white space. */
export const canBuild = (input: string) => input.replace(/\s/g, '').length >= 20;
