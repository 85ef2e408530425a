import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import { type CurrentRisk, currentRisk, type Signal, type SignalKind } from './current.js';
import { parse } from './records.js';
import type { Level } from './rules.js';

type Severity = 'high' | 'medium' | 'watch';
const SEVERITY_RANK: Record<Severity, number> = { high: 3, medium: 2, watch: 1 };
const BY_LEVEL: Record<Level, Severity> = { high: 'high', moderate: 'medium', low: 'watch' };
const LEVEL_WORD: Record<Level, string> = { high: 'High', moderate: 'Moderate', low: 'Low' };

const SIGNAL_REASON: Record<SignalKind, string> = {
  documented: 'risk level',
  safe_t: 'SAFE-T',
  cssrs: 'C-SSRS',
  asq: 'ASQ',
  phq9_item9: 'PHQ-9 item 9 endorsed',
  nssi: 'Self-injury',
  note_scan: 'Risk language in a signed note',
  crisis_workflow: 'Open crisis workflow',
  intake_screening: 'Intake risk screening',
};

interface Reason {
  reason: string;
  detail: string;
  severity: Severity;
  at: string | null;
}

const reasonOf = (signal: Signal): Reason => ({
  reason:
    signal.kind === 'documented'
      ? `${LEVEL_WORD[signal.level]} risk level`
      : signal.kind === 'safe_t' || signal.kind === 'cssrs' || signal.kind === 'asq'
        ? `${SIGNAL_REASON[signal.kind]}: ${LEVEL_WORD[signal.level].toLowerCase()} risk`
        : SIGNAL_REASON[signal.kind],
  detail: signal.detail,
  severity: BY_LEVEL[signal.level],
  at: signal.at,
});

/**
 * Why a client is on the board: each standing signal above low (the same ones the current risk
 * is derived from), and the safety-plan duties a high level brings.
 */
function reasonsOf(db: Db, patientId: number, risk: CurrentRisk): Reason[] {
  const reasons = risk.signals.filter((signal) => signal.level !== 'low').map(reasonOf);
  if (risk.level === 'high') {
    const plan = db.prepare('SELECT reviewed_at FROM risk_safety_plans WHERE patient_id = ?').get(patientId) as
      { reviewed_at: string | null } | undefined;
    const weekAgo = Date.now() - 7 * 86_400_000;
    if (!plan)
      reasons.push({
        reason: 'No safety plan',
        detail: 'High risk without a safety plan.',
        severity: 'high',
        at: null,
      });
    else if (!plan.reviewed_at || Date.parse(plan.reviewed_at) < weekAgo) {
      reasons.push({
        reason: 'Safety plan review due',
        detail: 'High risk calls for a weekly review.',
        severity: 'watch',
        at: plan.reviewed_at,
      });
    }
  }
  return reasons;
}

/**
 * The clinician's active charts whose current risk is moderate or high, gravest first, then the
 * newest signal. The board's grade is the client's current risk, the same one the chart shows.
 */
export function acuityBoard(db: Db, therapistId: number): Fields {
  const patients = db
    .prepare("SELECT id, client_id, fields FROM patients WHERE therapist_id = ? AND status != 'archived'")
    .all(therapistId) as { id: number; client_id: string; fields: string }[];
  const items = patients
    .map((patient) => {
      const risk = currentRisk(db, patient.id);
      if (risk.level !== 'high' && risk.level !== 'moderate') return null;
      const reasons = reasonsOf(db, patient.id, risk);
      const dates = reasons.map((r) => r.at).filter((at): at is string => typeof at === 'string');
      const fields = parse<Fields>(patient.fields, {});
      return {
        patient_id: patient.id,
        client:
          typeof fields.display_name === 'string' && fields.display_name ? fields.display_name : patient.client_id,
        highest: BY_LEVEL[risk.level],
        current_risk: risk,
        reason_count: reasons.length,
        last_signal_at: dates.length > 0 ? dates.sort().at(-1) : null,
        reasons,
      };
    })
    .filter((item): item is NonNullable<typeof item> => item !== null)
    .sort(
      (a, b) =>
        SEVERITY_RANK[b.highest] - SEVERITY_RANK[a.highest] ||
        String(b.last_signal_at ?? '').localeCompare(String(a.last_signal_at ?? '')),
    );
  return { total: items.length, high: items.filter((item) => item.highest === 'high').length, items };
}
