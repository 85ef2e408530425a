import type { Db } from '../db.js';
import { conflict, type Fields, notFound } from '../http.js';
import { getPatient, type PatientRecord } from '../patients/store.js';

export type Role = 'user' | 'assistant';

interface ConversationRow {
  id: number;
  therapist_id: number;
  title: string;
  context_type: 'general' | 'patient';
  context_id: number | null;
  legacy: number;
  created_at: string;
  updated_at: string;
}

const stamp = () => new Date().toISOString();

export function ownConversation(db: Db, therapistId: number, id: number): ConversationRow {
  const row = db
    .prepare('SELECT * FROM consult_conversations WHERE id = ? AND therapist_id = ? AND archived_at IS NULL')
    .get(id, therapistId) as ConversationRow | undefined;
  if (!row) throw notFound('That consult is no longer there.');
  return row;
}

const titleOf = (text: string) => {
  const line = text.replace(/\s+/g, ' ').trim();
  return line.length > 60 ? `${line.slice(0, 57)}…` : line;
};

export function startConversation(db: Db, therapistId: number, firstMessage: string, patientId: number | null): number {
  const at = stamp();
  return Number(
    db
      .prepare(
        'INSERT INTO consult_conversations (therapist_id, title, context_type, context_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)',
      )
      .run(therapistId, titleOf(firstMessage), patientId === null ? 'general' : 'patient', patientId, at, at)
      .lastInsertRowid,
  );
}

export function addMessage(db: Db, conversationId: number, role: Role, content: string): void {
  const at = stamp();
  db.prepare('INSERT INTO consult_messages (conversation_id, role, content, created_at) VALUES (?, ?, ?, ?)').run(
    conversationId,
    role,
    content,
    at,
  );
  db.prepare('UPDATE consult_conversations SET updated_at = ? WHERE id = ?').run(at, conversationId);
}

/** The last `limit` messages, oldest first. */
export function messagesOf(db: Db, conversationId: number, limit: number): Fields[] {
  return (
    db
      .prepare(
        'SELECT id, role, content, created_at FROM consult_messages WHERE conversation_id = ? ORDER BY id DESC LIMIT ?',
      )
      .all(conversationId, limit) as Fields[]
  ).reverse();
}

/** Newest first, each with its client's name when a client is the context. */
export function listConversations(db: Db, therapistId: number, limit: number): Fields[] {
  const rows = db
    .prepare(
      `SELECT c.*, (SELECT content FROM consult_messages m WHERE m.conversation_id = c.id ORDER BY m.id DESC LIMIT 1) AS last_message,
              (SELECT COUNT(*) FROM consult_messages m WHERE m.conversation_id = c.id) AS message_count
       FROM consult_conversations c WHERE c.therapist_id = ? AND c.archived_at IS NULL
       ORDER BY c.updated_at DESC, c.id DESC LIMIT ?`,
    )
    .all(therapistId, limit) as (ConversationRow & { last_message: string | null; message_count: number })[];
  return rows.map((row) => {
    let client: PatientRecord | null = null;
    if (row.context_id !== null) {
      try {
        client = getPatient(db, therapistId, row.context_id);
      } catch {
        client = null;
      }
    }
    return {
      id: row.id,
      title: row.title,
      context_type: row.context_type,
      context_id: row.context_id,
      first_name: client?.first_name ?? null,
      last_name: client?.last_name ?? null,
      client_id: client?.client_id ?? null,
      display_name: client?.display_name ?? null,
      updated_at: row.updated_at,
      last_message: row.last_message ?? '',
      message_count: row.message_count,
      legacy: row.legacy === 1,
    };
  });
}

export function archiveConversation(db: Db, therapistId: number, id: number): void {
  const row = ownConversation(db, therapistId, id);
  if (row.legacy === 1) throw conflict('legacy', 'Older consults can be read but not archived.');
  db.prepare('UPDATE consult_conversations SET archived_at = ? WHERE id = ?').run(stamp(), id);
}

export function deleteConversation(db: Db, therapistId: number, id: number): void {
  const row = ownConversation(db, therapistId, id);
  if (row.legacy === 1) throw conflict('legacy', 'Older consults can be read but not deleted.');
  db.prepare('DELETE FROM consult_conversations WHERE id = ?').run(id);
}

export function clearAll(db: Db, therapistId: number): void {
  db.prepare('DELETE FROM consult_conversations WHERE therapist_id = ?').run(therapistId);
}

export interface ContextOf {
  conversationId: number | null;
  patientId: number | null;
}
