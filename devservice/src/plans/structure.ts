import type { Fields } from '../http.js';

/** A template's phases and goals, as stored and as the builder sends them. */
export interface TemplateGoal {
  text_placeholder: string;
  measure_placeholder: string;
  interventions: string[];
}
export interface TemplatePhase {
  key: string;
  label: string;
  description: string;
  goals: TemplateGoal[];
}
export interface TemplateStructure {
  phases: TemplatePhase[];
  required_sections: string[];
}

export const SECTIONS = ['diversity', 'strengths', 'barriers'] as const;
const MAX_PHASES = 12;
const MAX_GOALS = 12;

const str = (value: unknown, max: number) => (typeof value === 'string' ? value.trim().slice(0, max) : '');
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

/**
 * The one shape every stored template has: phases keyed and labelled by position when the builder
 * left them blank, goals without text dropped, interventions as non-empty text, and all three
 * required sections when none was chosen.
 */
export function normalizeStructure(raw: unknown): TemplateStructure {
  const source = raw && typeof raw === 'object' ? (raw as Fields) : {};
  const phases = list(source.phases)
    .slice(0, MAX_PHASES)
    .map((item, index): TemplatePhase => {
      const phase = item && typeof item === 'object' ? (item as Fields) : {};
      return {
        key: str(phase.key, 40) || `phase_${index + 1}`,
        label: str(phase.label, 80) || `Phase ${index + 1}`,
        description: str(phase.description, 400),
        goals: list(phase.goals)
          .slice(0, MAX_GOALS)
          .map((g) => (g && typeof g === 'object' ? (g as Fields) : {}))
          .map((goal) => ({
            text_placeholder: str(goal.text_placeholder, 400),
            measure_placeholder: str(goal.measure_placeholder, 300),
            interventions: list(goal.interventions)
              .map((entry) => (typeof entry === 'number' ? String(entry) : str(entry, 200)))
              .map((entry) => entry.trim())
              .filter(Boolean)
              .slice(0, 20),
          }))
          .filter((goal) => goal.text_placeholder !== ''),
      };
    });
  const ticked = list(source.required_sections).filter((s): s is string => SECTIONS.includes(s as never));
  return { phases, required_sections: ticked.length > 0 ? [...new Set(ticked)] : [...SECTIONS] };
}

export const goalCount = (structure: TemplateStructure) =>
  structure.phases.reduce((sum, phase) => sum + phase.goals.length, 0);
