import type { Db } from '../db.js';
import { conflict, type Fields, notFound } from '../http.js';

/** The rules every account starts with; the stalled-case alert waits until the clinician turns it on. */
export const DEFAULT_RULES: readonly [string, boolean][] = [
  ['appointment_reminder', true],
  ['missed_session_checkin', true],
  ['assessment_overdue', true],
  ['stalled_case', false],
];

export const MAX_LOG_LIMIT = 100;
const WEEK_MS = 7 * 86_400_000;

const now = () => new Date().toISOString();

/** Gives an account the default rules it lacks; rules it already has keep their switch. */
export function ensureDefaultRules(db: Db, therapistId: number): void {
  const insert = db.prepare(
    `INSERT OR IGNORE INTO outreach_rules (therapist_id, rule_type, enabled, created_at, updated_at) VALUES (?, ?, ?, ?, ?)`,
  );
  const stamp = now();
  for (const [type, enabled] of DEFAULT_RULES) insert.run(therapistId, type, enabled ? 1 : 0, stamp, stamp);
}

interface RuleRow {
  id: number;
  rule_type: string;
  enabled: number;
  actions_7d: number;
}

function toRule(row: RuleRow): Fields {
  return { id: row.id, rule_type: row.rule_type, enabled: row.enabled === 1, actions_7d: row.actions_7d };
}

const RULE_SELECT = `
  SELECT r.id, r.rule_type, r.enabled,
    (SELECT COUNT(*) FROM outreach_log l WHERE l.therapist_id = r.therapist_id AND l.outreach_type = r.rule_type
       AND l.created_at >= ?) AS actions_7d
  FROM outreach_rules r`;

export function listRules(db: Db, therapistId: number, at = Date.now()): Fields[] {
  ensureDefaultRules(db, therapistId);
  const since = new Date(at - WEEK_MS).toISOString();
  const rows = db.prepare(`${RULE_SELECT} WHERE r.therapist_id = ? ORDER BY r.id`).all(since, therapistId) as RuleRow[];
  return rows.map(toRule);
}

/** Another clinician's rule answers exactly like a missing one. */
export function setRuleEnabled(db: Db, therapistId: number, id: number, enabled: boolean): Fields {
  const changed = db
    .prepare('UPDATE outreach_rules SET enabled = ?, updated_at = ? WHERE id = ? AND therapist_id = ?')
    .run(enabled ? 1 : 0, now(), id, therapistId).changes;
  if (changed === 0) throw notFound('Outreach rule not found.');
  const since = new Date(Date.now() - WEEK_MS).toISOString();
  return toRule(db.prepare(`${RULE_SELECT} WHERE r.id = ?`).get(since, id) as RuleRow);
}

export function listLog(db: Db, therapistId: number, limit: number): Fields[] {
  return db
    .prepare(
      `SELECT id, patient_id, patient_name, outreach_type, message_body, substr(message_body, 1, 140) AS message_preview,
         status, created_at, decided_at
       FROM outreach_log WHERE therapist_id = ? ORDER BY created_at DESC, id DESC LIMIT ?`,
    )
    .all(therapistId, limit) as Fields[];
}

export interface LogEntry {
  patientId: number | null;
  patientName: string;
  type: string;
  body: string;
  status?: 'pending_approval' | 'sent' | 'cancelled';
  createdAt?: string;
}

export function addLogEntry(db: Db, therapistId: number, entry: LogEntry): number {
  const status = entry.status ?? 'pending_approval';
  const created = entry.createdAt ?? now();
  return Number(
    db
      .prepare(
        `INSERT INTO outreach_log (therapist_id, patient_id, patient_name, outreach_type, message_body, status, created_at, decided_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(
        therapistId,
        entry.patientId,
        entry.patientName,
        entry.type,
        entry.body,
        status,
        created,
        status === 'pending_approval' ? null : created,
      ).lastInsertRowid,
  );
}

/**
 * Sends or dismisses a drafted message, once. The stand-in sends nothing anywhere: "sent" only
 * records the clinician's approval. A second decision is refused, so a double click or a retry
 * can never send the same message twice.
 */
export function decide(db: Db, therapistId: number, id: number, approved: boolean): Fields {
  return db.transaction(() => {
    const row = db.prepare('SELECT status FROM outreach_log WHERE id = ? AND therapist_id = ?').get(id, therapistId) as
      { status: string } | undefined;
    if (!row) throw notFound('Outreach message not found.');
    if (row.status === 'sent') throw conflict('already_decided', 'This message was already sent.');
    if (row.status !== 'pending_approval') throw conflict('already_decided', 'This message was already dismissed.');
    db.prepare('UPDATE outreach_log SET status = ?, decided_at = ? WHERE id = ?').run(
      approved ? 'sent' : 'cancelled',
      now(),
      id,
    );
    return db
      .prepare(
        'SELECT id, patient_name, outreach_type, message_body, status, created_at, decided_at FROM outreach_log WHERE id = ?',
      )
      .get(id) as Fields;
  })();
}
