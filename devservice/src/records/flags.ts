import type { Db } from '../db.js';
import { badRequest, dateField, type Fields, notFound, text } from '../http.js';

/** Flag kinds the chart offers, each with its tone; "custom" takes the clinician's own label. */
export const FLAG_TYPES: Record<string, { label: string; tone: string }> = {
  high_risk: { label: 'High risk', tone: 'rose' },
  safety_plan: { label: 'Safety plan on file', tone: 'rose' },
  no_voicemail: { label: 'No voicemail', tone: 'amber' },
  billing_hold: { label: 'Billing hold', tone: 'amber' },
  interpreter: { label: 'Needs interpreter', tone: 'indigo' },
  mandated_reporting: { label: 'Mandated reporting', tone: 'rose' },
  court_involved: { label: 'Court involved', tone: 'indigo' },
  custom: { label: 'Custom', tone: 'gray' },
};

export interface FlagRecord {
  id: number;
  flag_type: string;
  label: string;
  note: string;
  tone: string;
  status: string;
  created_at: string;
  resolved_at: string | null;
}

export function listFlags(db: Db, patientId: number, status?: string): FlagRecord[] {
  const rows = db
    .prepare(
      `SELECT id, flag_type, label, note, tone, status, created_at, resolved_at FROM chart_flags
        WHERE patient_id = ? AND (? IS NULL OR status = ?) ORDER BY status = 'active' DESC, id DESC`,
    )
    .all(patientId, status ?? null, status ?? null) as FlagRecord[];
  return rows;
}

export function addFlag(db: Db, patientId: number, body: Fields, at = new Date()): FlagRecord {
  const flagType = text(body, 'flag_type', { max: 40 }) || 'high_risk';
  const kind = FLAG_TYPES[flagType];
  if (!kind) throw badRequest('Choose one of the flag types.');
  const custom = text(body, 'label', { max: 80 });
  if (flagType === 'custom' && !custom) throw badRequest('Enter a label for the custom flag');
  const note = text(body, 'note', { max: 500 });
  const result = db
    .prepare('INSERT INTO chart_flags (patient_id, flag_type, label, note, tone, created_at) VALUES (?, ?, ?, ?, ?, ?)')
    .run(patientId, flagType, custom || kind.label, note, kind.tone, at.toISOString());
  return flagById(db, patientId, Number(result.lastInsertRowid));
}

function flagById(db: Db, patientId: number, id: number): FlagRecord {
  const row = listFlags(db, patientId).find((flag) => flag.id === id);
  if (!row) throw notFound('That flag is no longer on this chart.');
  return row;
}

export function setFlagStatus(db: Db, patientId: number, flagId: number, body: Fields): FlagRecord {
  const status = text(body, 'status', { max: 20 });
  if (status !== 'resolved' && status !== 'active') throw badRequest('A flag is either active or resolved.');
  flagById(db, patientId, flagId);
  db.prepare('UPDATE chart_flags SET status = ?, resolved_at = ? WHERE id = ? AND patient_id = ?').run(
    status,
    status === 'resolved' ? new Date().toISOString() : null,
    flagId,
    patientId,
  );
  return flagById(db, patientId, flagId);
}

// --- episodes of care ---

const EPISODE_STATUSES = ['intake', 'active', 'paused', 'discharged'];

export function listEpisodes(db: Db, patientId: number): Fields[] {
  return db
    .prepare(
      `SELECT id, title, start_date, end_date, primary_diagnosis, presenting_summary, status, discharge_reason
         FROM chart_episodes WHERE patient_id = ? ORDER BY COALESCE(start_date, created_at) DESC, id DESC`,
    )
    .all(patientId) as Fields[];
}

function episodeById(db: Db, patientId: number, id: number): Fields {
  const row = listEpisodes(db, patientId).find((episode) => episode.id === id);
  if (!row) throw notFound('That episode is no longer on this chart.');
  return row;
}

export function addEpisode(db: Db, patientId: number, body: Fields): Fields {
  const title = text(body, 'title', { max: 200 });
  if (!title) throw badRequest('Give the episode a title.');
  const result = db
    .prepare(
      `INSERT INTO chart_episodes (patient_id, title, start_date, primary_diagnosis, presenting_summary, status, created_at)
       VALUES (?, ?, ?, ?, ?, 'active', ?)`,
    )
    .run(
      patientId,
      title,
      dateField(body, 'start_date'),
      text(body, 'primary_diagnosis', { max: 300 }),
      text(body, 'presenting_summary', { max: 4000 }),
      new Date().toISOString(),
    );
  return episodeById(db, patientId, Number(result.lastInsertRowid));
}

/** Discharging closes the episode on the clinician's day; re-opening clears the end again. */
export function updateEpisode(db: Db, patientId: number, episodeId: number, body: Fields, today: string): Fields {
  const current = episodeById(db, patientId, episodeId);
  const status = text(body, 'status', { max: 20 }) || String(current.status);
  if (!EPISODE_STATUSES.includes(status)) throw badRequest('An episode is intake, active, paused or discharged.');
  const discharged = status === 'discharged';
  db.prepare(
    `UPDATE chart_episodes SET status = ?, end_date = ?, discharge_reason = ?, title = COALESCE(?, title)
      WHERE id = ? AND patient_id = ?`,
  ).run(
    status,
    discharged ? (dateField(body, 'end_date') ?? today) : null,
    discharged ? text(body, 'discharge_reason', { max: 1000 }) || null : null,
    text(body, 'title', { max: 200 }) || null,
    episodeId,
    patientId,
  );
  return episodeById(db, patientId, episodeId);
}
