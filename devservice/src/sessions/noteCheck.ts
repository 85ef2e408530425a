import type { AiProvider } from '../ai/provider.js';
import { badRequest, type Fields, text } from '../http.js';
import { type Check, nuanceChecks, ruleChecks, summarise } from './noteAids.js';

interface Grounded {
  summary: string;
  checks: { id: string; severity: string; title: string; detail: string }[];
  grounding: { source_provided: boolean; provenance: { type: string } | null };
}

function sectionsOf(body: Fields): Record<string, string> | null {
  const value = body.sections;
  if (value === null) return null;
  if (typeof value !== 'object' || Array.isArray(value)) throw badRequest('"sections" must be an object of texts.');
  const out: Record<string, string> = {};
  for (const [key, section] of Object.entries(value as Fields)) {
    if (typeof section !== 'string') throw badRequest('"sections" must be an object of texts.');
    out[key] = section;
  }
  return out;
}

/**
 * The note editor's check: the documentation rules, a model's remarks when one is configured,
 * then the statements held against the source (only when there is a source to hold them to).
 */
export async function withNoteRules(
  ai: AiProvider,
  body: Fields,
  noteText: string,
  grounded: Grounded,
): Promise<Fields> {
  const minutes = Number(body.durationMinutes);
  const rules = ruleChecks({
    noteText,
    noteFormat: text(body, 'noteFormat', { max: 20 }),
    sections: sectionsOf(body),
    cpt: text(body, 'cpt', { max: 20 }),
    diagnoses: text(body, 'diagnoses', { max: 2000 }),
    durationMinutes: body.durationMinutes === undefined || !Number.isFinite(minutes) ? null : minutes,
  });
  const nuance = await nuanceChecks(ai, noteText, text(body, 'noteFormat', { max: 20 }));
  const provided = grounded.grounding.source_provided;
  const checks: Check[] = [
    ...rules,
    ...nuance,
    ...(provided
      ? grounded.checks.map((check) => ({
          ...check,
          id: `source_${check.id}`,
          severity: (check.severity === 'fail' || check.severity === 'warn'
            ? check.severity
            : 'pass') as Check['severity'],
        }))
      : []),
  ];
  return {
    summary: summarise(checks, provided ? grounded.summary : null),
    fail_count: checks.filter((check) => check.severity === 'fail').length,
    warn_count: checks.filter((check) => check.severity === 'warn').length,
    checks,
    grounding: grounded.grounding,
  };
}
