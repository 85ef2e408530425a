import type { Db } from '../db.js';
import { badRequest, type Fields, notFound } from '../http.js';
import { getPatient, parseFields } from '../patients/store.js';

/**
 * The supervisee's notebook: queued items (open until covered in supervision), follow-up to-dos
 * and earlier discussions, each for one client or general. Everything is read and changed only
 * by its owner.
 */

export const nowIso = () => new Date().toISOString();

interface ClientColumns {
  patient_id: number | null;
  patient_fields: string | null;
  client_id: string | null;
}

/** The linked client's names as the notebook groups by them; nulls for a general entry. */
function withClient<T extends ClientColumns>(row: T): Omit<T, 'patient_fields'> & Fields {
  const { patient_fields: fields, ...rest } = row;
  const name = fields === null ? null : parseFields(fields).display_name;
  return { ...rest, display_name: typeof name === 'string' && name !== '' ? name : null };
}

const CLIENT_JOIN = 'LEFT JOIN patients p ON p.id = x.patient_id';
const CLIENT_COLUMNS = 'p.fields AS patient_fields, p.client_id';

/** The supervisee's questions, newest first; with a client, only that client's (the chart's panel). */
export function listItems(db: Db, therapistId: number, patientId: number | null = null): Fields[] {
  const rows = db
    .prepare(
      `SELECT x.id, x.title, x.details, x.patient_id, x.priority, x.source, x.status, x.discussed_at, x.created_at,
              ${CLIENT_COLUMNS}
         FROM agent_supervision_items x ${CLIENT_JOIN} WHERE x.therapist_id = ? AND (? IS NULL OR x.patient_id = ?)
        ORDER BY x.created_at DESC, x.id DESC`,
    )
    .all(therapistId, patientId, patientId) as (ClientColumns & Fields)[];
  return rows.map(withClient);
}

export function listActionItems(db: Db, therapistId: number, status: 'open' | 'done' | 'all'): Fields[] {
  const rows = db
    .prepare(
      `SELECT x.id, x.text, x.due_at, x.status, x.completed_at, x.patient_id, x.created_at, ${CLIENT_COLUMNS}
         FROM supervision_action_items x ${CLIENT_JOIN}
        WHERE x.therapist_id = ? AND (? = 'all' OR x.status = ?)
        ORDER BY x.status, x.due_at IS NULL, x.due_at, x.id`,
    )
    .all(therapistId, status, status) as (ClientColumns & Fields)[];
  return rows.map(withClient);
}

export function listFeedback(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare(
      `SELECT x.id, x.feedback_text, x.patient_id, x.item_id, x.source, x.author_name, x.created_at, x.updated_at,
              ${CLIENT_COLUMNS}
         FROM supervision_feedback x ${CLIENT_JOIN} WHERE x.therapist_id = ? ORDER BY x.created_at DESC, x.id DESC`,
    )
    .all(therapistId) as (ClientColumns & Fields)[];
  return rows.map(withClient);
}

/** A client the supervisee may link: one of their own, else a 404 like any other chart. */
export function ownClient(db: Db, therapistId: number, patientId: number | null): number | null {
  if (patientId !== null) getPatient(db, therapistId, patientId);
  return patientId;
}

export function addItem(
  db: Db,
  therapistId: number,
  item: { title: string; details: string; priority: 'normal' | 'high'; source: string; patient_id: number | null },
): Fields {
  const result = db
    .prepare(
      `INSERT INTO agent_supervision_items (therapist_id, patient_id, title, details, priority, source, status, created_at)
       VALUES (?, ?, ?, ?, ?, ?, 'open', ?)`,
    )
    .run(
      therapistId,
      ownClient(db, therapistId, item.patient_id),
      item.title,
      item.details,
      item.priority,
      item.source,
      nowIso(),
    );
  return { id: Number(result.lastInsertRowid) };
}

export function setActionStatus(db: Db, therapistId: number, id: number, status: 'open' | 'done'): Fields {
  const at = nowIso();
  // Ticking twice keeps the first completion time; reopening clears it.
  const changed = db
    .prepare(
      `UPDATE supervision_action_items
          SET status = ?, completed_at = CASE WHEN ? = 'done' THEN COALESCE(completed_at, ?) ELSE NULL END
        WHERE id = ? AND therapist_id = ?`,
    )
    .run(status, status, at, id, therapistId).changes;
  if (changed === 0) throw notFound('That to-do is no longer there.');
  return db
    .prepare('SELECT id, text, due_at, status, completed_at, patient_id FROM supervision_action_items WHERE id = ?')
    .get(id) as Fields;
}

export function deleteActionItem(db: Db, therapistId: number, id: number): void {
  const changed = db
    .prepare('DELETE FROM supervision_action_items WHERE id = ? AND therapist_id = ?')
    .run(id, therapistId).changes;
  if (changed === 0) throw notFound('That to-do is no longer there.');
}

export function updateFeedback(db: Db, therapistId: number, id: number, feedbackText: string): Fields {
  if (!feedbackText) throw badRequest('An earlier discussion needs some text.');
  const changed = db
    .prepare('UPDATE supervision_feedback SET feedback_text = ?, updated_at = ? WHERE id = ? AND therapist_id = ?')
    .run(feedbackText, nowIso(), id, therapistId).changes;
  if (changed === 0) throw notFound('That discussion entry is no longer there.');
  return listFeedback(db, therapistId).find((entry) => entry.id === id) ?? {};
}

export function deleteFeedback(db: Db, therapistId: number, id: number): void {
  const changed = db
    .prepare('DELETE FROM supervision_feedback WHERE id = ? AND therapist_id = ?')
    .run(id, therapistId).changes;
  if (changed === 0) throw notFound('That discussion entry is no longer there.');
}

export interface SupervisionSession {
  patient_id: number | null;
  discussion_notes: string;
  discussed_item_ids: number[];
  action_items: { text: string; due_at: string | null }[];
}

/**
 * One saved notebook page, all or nothing: the supervisor's words become a discussion entry, the
 * covered items become discussed, the new to-dos are added. An item that is not the supervisee's
 * fails the whole save rather than being skipped unnoticed.
 */
export function saveSession(db: Db, therapistId: number, session: SupervisionSession): Fields {
  const { discussion_notes: notes, discussed_item_ids: itemIds, action_items: actions } = session;
  if (!notes && itemIds.length === 0 && actions.length === 0) {
    throw badRequest(
      'Nothing to save yet - jot what happened, add questions, capture supervisor notes, or add an action.',
    );
  }
  return db.transaction(() => {
    const patientId = ownClient(db, therapistId, session.patient_id);
    const at = nowIso();
    let feedbackId: number | null = null;
    if (notes) {
      feedbackId = Number(
        db
          .prepare(
            `INSERT INTO supervision_feedback (therapist_id, patient_id, feedback_text, source, created_at, updated_at)
             VALUES (?, ?, ?, 'notebook', ?, ?)`,
          )
          .run(therapistId, patientId, notes, at, at).lastInsertRowid,
      );
    }
    const discuss = db.prepare(
      `UPDATE agent_supervision_items SET status = 'discussed', discussed_at = COALESCE(discussed_at, ?)
        WHERE id = ? AND therapist_id = ?`,
    );
    for (const id of itemIds) {
      if (discuss.run(at, id, therapistId).changes === 0)
        throw notFound('One of the checked questions is no longer there.');
    }
    const add = db.prepare(
      `INSERT INTO supervision_action_items (therapist_id, patient_id, text, due_at, status, created_at)
       VALUES (?, ?, ?, ?, 'open', ?)`,
    );
    const actionIds = actions.map((action) =>
      Number(add.run(therapistId, patientId, action.text, action.due_at, at).lastInsertRowid),
    );
    return { feedback_id: feedbackId, discussed_item_ids: itemIds, action_item_ids: actionIds };
  })();
}
