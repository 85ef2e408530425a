import { type Db, statement } from '../db.js';
import type { Fields } from '../http.js';
import { riskWordOf } from '../patients/chartFacts.js';
import { clinicianZone, dayOf } from '../shared/clinicianDay.js';
import { sectionsOf } from '../sessions/notes.js';
import { riskScan } from '../sessions/aids.js';
import { answersOf } from './levels.js';
import { parse } from './records.js';
import { LEVEL_RANK, type Level, suggestedLevel } from './rules.js';

/**
 * A client's one current risk. Every place that shows risk reads it from here, so the chart,
 * the caseload, outcomes, the acuity board and exports never disagree.
 */

export type SignalKind =
  | 'documented'
  | 'safe_t'
  | 'cssrs'
  | 'asq'
  | 'phq9_item9'
  | 'nssi'
  | 'note_scan'
  | 'crisis_workflow'
  | 'intake_screening';

export interface Signal {
  kind: SignalKind;
  level: Level;
  at: string;
  detail: string;
  source_id: number | null;
}

export interface CurrentRisk {
  /** null: nothing on file says anything about risk ("Not assessed"), never a safe reading. */
  level: Level | null;
  /** The signal the level stands on. */
  source: Signal | null;
  /** When the clinician last documented a level, if ever. */
  reviewed_at: string | null;
  /** Every signal still standing (the last review and everything since), newest first. */
  signals: Signal[];
}

const timeOf = (at: string) => {
  const time = Date.parse(at);
  return Number.isNaN(time) ? 0 : time;
};

/**
 * The highest standing signal. A documented level is a review: it replaces every signal older
 * than itself, so a clinician can lower a level only by documenting it after the signal. Anything
 * at the same moment or later stands beside it, and the gravest wins; on equal levels the newest
 * is the source, and at the same moment the assessment a level was recorded from (a SAFE-T
 * records its level as it is saved). The intake screening is a free-text field with no date of
 * its own: it stands only until the clinician first documents a level.
 */
export function deriveCurrentRisk(signals: readonly Signal[]): CurrentRisk {
  const review = signals
    .filter((signal) => signal.kind === 'documented')
    .reduce<Signal | null>(
      // Levels recorded in the same moment: the one entered last (signals come in entry order).
      (latest, signal) => (!latest || timeOf(signal.at) >= timeOf(latest.at) ? signal : latest),
      null,
    );
  const standing = signals
    .filter((signal) =>
      signal.kind === 'intake_screening'
        ? !review
        : signal === review || (signal.kind !== 'documented' && (!review || timeOf(signal.at) >= timeOf(review.at))),
    )
    .sort((a, b) => timeOf(b.at) - timeOf(a.at) || Number(a.kind === 'documented') - Number(b.kind === 'documented'));
  const source = standing.reduce<Signal | null>(
    (best, signal) => (!best || LEVEL_RANK[signal.level] > LEVEL_RANK[best.level] ? signal : best),
    null,
  );
  return { level: source?.level ?? null, source, reviewed_at: review?.at ?? null, signals: standing };
}

/**
 * PHQ-9 item 9 (thoughts of death or self-harm) by how often: not at all is a negative screen,
 * several days or more than half the days call for a suicide assessment, nearly every day is high.
 */
export function phq9Item9Level(answer: number | null): Level | null {
  if (answer === null || !Number.isFinite(answer)) return null;
  if (answer >= 3) return 'high';
  if (answer >= 1) return 'moderate';
  return 'low';
}

const ITEM9_WORDS = ['not at all', 'several days', 'more than half the days', 'nearly every day'];

/** Note-scan findings that speak to risk of harm; the other cues are prompts, not a level. */
const NOTE_RISKS = new Set(['suicidal_ideation', 'self_harm', 'harm_to_others']);

const INTAKE_LEVEL: Record<string, Level> = { none: 'low', watch: 'moderate', elevated: 'high', acute: 'high' };

function assessmentSignals(db: Db, patientId: number): Signal[] {
  const rows = statement(
    db,
    `SELECT id, template_type, responses, severity_level, administered_at FROM assessments
       WHERE patient_id = ? AND template_type IN ('cssrs', 'asq', 'phq-9') AND member_label IS NULL`,
  ).all(patientId) as {
    id: number;
    template_type: 'cssrs' | 'asq' | 'phq-9';
    responses: string;
    severity_level: string | null;
    administered_at: string;
  }[];
  const signals: Signal[] = [];
  for (const row of rows) {
    const answers = answersOf(row.template_type, row.responses);
    if (!answers) continue;
    if (row.template_type === 'phq-9') {
      const item9 = answers[8] ?? null;
      const level = phq9Item9Level(item9);
      if (level)
        signals.push({
          kind: 'phq9_item9',
          level,
          at: row.administered_at,
          detail: `PHQ-9 item 9: ${ITEM9_WORDS[item9 as number] ?? String(item9)}.`,
          source_id: row.id,
        });
      continue;
    }
    const level = suggestedLevel(row.template_type, answers);
    if (level)
      signals.push({
        kind: row.template_type,
        level,
        at: row.administered_at,
        detail: `${row.template_type === 'asq' ? 'ASQ' : 'C-SSRS'}${row.severity_level ? `: ${row.severity_level}` : ''}.`,
        source_id: row.id,
      });
  }
  return signals;
}

/**
 * What the scan found in each signed note. A signed note never changes (amendments are separate
 * records), so its findings are worked out once per database rather than on every read of every
 * list; the key carries the signing time and the stored text's length, so a note signed again
 * after being returned, or rewritten behind the service's back, is scanned afresh.
 */
const scannedNotes = new WeakMap<Db, Map<string, string[]>>();

function noteFindings(db: Db, row: { id: number; note_format: string; fields: string; signed_at: string }): string[] {
  let cache = scannedNotes.get(db);
  if (!cache) scannedNotes.set(db, (cache = new Map()));
  const key = `${row.id}:${row.signed_at}:${row.fields.length}`;
  const known = cache.get(key);
  if (known) return known;
  const { sections } = sectionsOf({ ...parse<Fields>(row.fields, {}), note_format: row.note_format });
  const text = Object.values(sections)
    .filter((value): value is string => typeof value === 'string')
    .join('\n');
  const found = riskScan(text)
    .filter((risk) => NOTE_RISKS.has(String(risk.id)))
    .map((risk) => String(risk.label).toLowerCase());
  cache.set(key, found);
  return found;
}

function noteSignals(db: Db, patientId: number): Signal[] {
  const rows = statement(
    db,
    'SELECT id, note_format, fields, signed_at FROM patient_sessions WHERE patient_id = ? AND signed_at IS NOT NULL',
  ).all(patientId) as { id: number; note_format: string; fields: string; signed_at: string }[];
  return rows.flatMap((row) => {
    const found = noteFindings(db, row);
    if (found.length === 0) return [];
    return [
      {
        kind: 'note_scan' as const,
        level: 'moderate' as const,
        at: row.signed_at,
        detail: `Signed note mentions ${found.join(', ')}.`,
        source_id: row.id,
      },
    ];
  });
}

/** Every risk signal on file for one client, in no particular order. */
export function riskSignals(db: Db, patientId: number): Signal[] {
  const signals: Signal[] = [];
  const levels = statement(
    db,
    'SELECT id, level, rationale, set_at FROM risk_levels WHERE patient_id = ? ORDER BY id',
  ).all(patientId) as { id: number; level: Level; rationale: string; set_at: string }[];
  for (const row of levels)
    signals.push({ kind: 'documented', level: row.level, at: row.set_at, detail: row.rationale, source_id: row.id });
  const safeT = statement(
    db,
    'SELECT id, risk_level, administered_at FROM risk_safe_t WHERE patient_id = ? AND risk_level IS NOT NULL',
  ).all(patientId) as { id: number; risk_level: Level; administered_at: string }[];
  for (const row of safeT)
    signals.push({
      kind: 'safe_t',
      level: row.risk_level,
      at: row.administered_at,
      detail: 'SAFE-T.',
      source_id: row.id,
    });
  const nssi = statement(
    db,
    'SELECT id, severity, suicidal_function, administered_at FROM risk_nssi WHERE patient_id = ?',
  ).all(patientId) as { id: number; severity: Level | null; suicidal_function: number; administered_at: string }[];
  for (const row of nssi) {
    // Self-injury is a risk factor; with suicidal intent it is suicide risk and no longer only NSSI.
    const level: Level | null =
      row.suicidal_function === 1 ? 'high' : row.severity === 'low' ? 'low' : row.severity ? 'moderate' : null;
    if (level)
      signals.push({
        kind: 'nssi',
        level,
        at: row.administered_at,
        detail:
          row.suicidal_function === 1 ? 'Self-injury with suicidal intent.' : `Self-injury, ${row.severity} severity.`,
        source_id: row.id,
      });
  }
  const workflow = statement(
    db,
    "SELECT id, created_at FROM risk_workflows WHERE patient_id = ? AND status = 'open'",
  ).get(patientId) as { id: number; created_at: string } | undefined;
  if (workflow)
    signals.push({
      kind: 'crisis_workflow',
      level: 'high',
      at: workflow.created_at,
      detail: 'Open crisis workflow.',
      source_id: workflow.id,
    });
  const patient = statement(db, 'SELECT fields, created_at FROM patients WHERE id = ?').get(patientId) as
    { fields: string; created_at: string } | undefined;
  const screening = parse<Fields>(patient?.fields ?? null, {}).risk_screening;
  const intake = INTAKE_LEVEL[riskWordOf(screening)];
  if (patient && intake)
    signals.push({
      kind: 'intake_screening',
      level: intake,
      at: patient.created_at,
      detail: String(screening).trim().slice(0, 200),
      source_id: null,
    });
  return [...signals, ...assessmentSignals(db, patientId), ...noteSignals(db, patientId)];
}

export function currentRisk(db: Db, patientId: number): CurrentRisk {
  return deriveCurrentRisk(riskSignals(db, patientId));
}

/** The current risk of each of the clinician's clients, for lists. */
export function currentRisks(db: Db, therapistId: number): Map<number, CurrentRisk> {
  const ids = db.prepare('SELECT id FROM patients WHERE therapist_id = ?').pluck().all(therapistId) as number[];
  return new Map(ids.map((id) => [id, currentRisk(db, id)]));
}

/** How many active clients stand at each current risk; unknown is counted, never folded into low. */
export function riskCounts(db: Db, therapistId: number): Record<Level | 'not_assessed', number> {
  const ids = db
    .prepare("SELECT id FROM patients WHERE therapist_id = ? AND status = 'active' AND is_sample = 0")
    .pluck()
    .all(therapistId) as number[];
  const counts = { high: 0, moderate: 0, low: 0, not_assessed: 0 };
  for (const id of ids) counts[currentRisk(db, id).level ?? 'not_assessed'] += 1;
  return counts;
}

const LEVEL_WORD: Record<Level, string> = { high: 'High', moderate: 'Moderate', low: 'Low' };
const SOURCE_WORD: Record<SignalKind, string> = {
  documented: 'documented risk level',
  safe_t: 'SAFE-T',
  cssrs: 'C-SSRS',
  asq: 'ASQ',
  phq9_item9: 'PHQ-9 item 9',
  nssi: 'self-injury assessment',
  note_scan: 'signed note',
  crisis_workflow: 'open crisis workflow',
  intake_screening: 'intake risk screening',
};

/**
 * The current risk as one line for the assistant and exports, with its source and the
 * clinician's own calendar day: "Current risk: High (PHQ-9 item 9, 2026-03-03)".
 */
export function riskLine(db: Db, therapistId: number, risk: CurrentRisk): string {
  if (!risk.level || !risk.source) return 'Current risk: Not assessed';
  const day = dayOf(risk.source.at, clinicianZone(db, therapistId));
  return `Current risk: ${LEVEL_WORD[risk.level]} (${SOURCE_WORD[risk.source.kind]}${day ? `, ${day}` : ''})`;
}
