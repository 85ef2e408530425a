import type { Fields } from '../http.js';

const str = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/** Screening texts that say no screening took place: unknown, never a safe reading. */
const UNSCREENED = /^(not assessed|not screened|unknown|n\/?a|pending|tbd|-+)\.?$/;

const NEGATED =
  /\b(denies|denied|deny|no|not|without|never)\s+(\w+\s+){0,3}?(suicid\w*|homicid\w*|self[- ]?harm\w*|passive)\b/g;

/**
 * The stand-in's own reading of a risk screening text; the real service has its own model.
 * Without a screening the level is unknown ('not_assessed'): only a documented screening reads 'none'.
 */
export function riskWordOf(screening: unknown): 'not_assessed' | 'none' | 'watch' | 'elevated' | 'acute' {
  const said = str(screening).toLowerCase();
  if (!said || UNSCREENED.test(said)) return 'not_assessed';
  // "Denies suicidal ideation; no history of self-harm" is a negative screen, not an elevated one.
  const text = said.replace(NEGATED, ' ');
  if (/\b(acute|imminent|plan and intent)\b/.test(text)) return 'acute';
  if (/\b(elevated|high)\b/.test(text)) return 'elevated';
  // Passive ideation without a plan is watched, not elevated, even when the word "suicidal" is there.
  if (/\b(moderate|passive|watch|history of)\b/.test(text)) return 'watch';
  if (/\b(suicid\w*|homicid\w*|self[- ]?harm)\b/.test(text)) return 'elevated';
  return 'none';
}

const LEVEL: Record<string, string> = { none: 'low', watch: 'moderate', elevated: 'high', acute: 'high' };

/** `measure` is the client's latest administration (see latestMeasures), or none. */
export function chartHeaderOf(record: Fields, sessions: Fields[], measure: Fields | null = null): Fields {
  const missing: string[] = [];
  // A couple or family has no birth date of its own; each member's chart carries one.
  const isUnit = ['couple', 'family', 'group'].includes(str(record.client_type));
  if (!isUnit && !str(record.date_of_birth)) missing.push('Date of birth');
  if (!str(record.icd10_codes)) missing.push('ICD-10 codes');
  if (!str(record.email) && !str(record.phone)) missing.push('Contact details');
  if (!str(record.insurance_payer_name)) missing.push('Insurance');
  const risk = riskWordOf(record.risk_screening);
  return {
    primary_dx: str(record.diagnoses).slice(0, 120) || null,
    risk_level: risk === 'not_assessed' ? null : { level: LEVEL[risk] },
    latest_measure: measure
      ? {
          name: String(measure.type ?? '').toUpperCase(),
          score: measure.score,
          trend: measure.trend,
          severity: measure.severity_level ?? null,
          color: measure.severity_color ?? null,
        }
      : null,
    next_appointment: null,
    record_mode: str(record.record_mode) || 'standard',
    open_alerts: 0,
    unsigned_notes: sessions.filter((s) => !s.signed_at).length,
    portal_linked: false,
    missing,
    flags: [],
  };
}

export function caseIntelligenceOf(record: Fields, sessions: Fields[]): Fields {
  const unsigned = sessions.filter((s) => !s.signed_at).length;
  const goals = str(record.treatment_goals)
    .split(/[\n;]+/)
    .map((g) => g.trim())
    .filter(Boolean)
    .slice(0, 3);
  const gaps: Fields[] = [];
  if (unsigned > 0)
    gaps.push({
      id: 'unsigned',
      title: `${unsigned} unsigned note${unsigned === 1 ? '' : 's'}`,
      severity: 'medium',
      action: 'Sign notes',
    });
  if (!str(record.icd10_codes))
    gaps.push({ id: 'icd10', title: 'No ICD-10 code on file', severity: 'low', action: 'Add a diagnosis code' });
  return {
    status: {
      risk_level: riskWordOf(record.risk_screening),
      documentation_readiness: unsigned === 0 ? 'ready' : 'needs_signatures',
      treatment_plan_status: goals.length ? 'in_progress' : 'not_started',
      next_session_focus: goals,
      next_session: null,
    },
    next_session: null,
    gaps,
    next_actions: gaps.map((gap) => ({ id: gap.id, label: gap.action })),
    evidence: sessions.slice(0, 3).map((s) => ({
      type: 'session',
      label: `${String(s.note_format)} session`,
      date: s.session_date,
      detail: str(s.assessment),
    })),
  };
}
