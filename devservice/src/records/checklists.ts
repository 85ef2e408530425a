import type { Db } from '../db.js';
import { badRequest, type Fields, notFound, text } from '../http.js';

interface Item {
  text: string;
  done: boolean;
}

const MAX_ITEMS = 100;

/** A list of items as sent: each a text (blank ones dropped) and whether it is ticked. */
function itemsField(body: Fields): Item[] {
  const value = body.items;
  if (!Array.isArray(value) || value.length > MAX_ITEMS) throw badRequest('A checklist holds up to 100 items.');
  const items: Item[] = [];
  for (const entry of value) {
    const raw = typeof entry === 'string' ? { text: entry, done: false } : (entry as Fields | null);
    if (!raw || typeof raw !== 'object' || typeof raw.text !== 'string')
      throw badRequest('Each checklist item needs its text.');
    const itemText = raw.text.trim();
    if (itemText.length > 300) throw badRequest('A checklist item is at most 300 characters.');
    if (itemText) items.push({ text: itemText, done: raw.done === true });
  }
  return items;
}

const parse = (json: string): Item[] => {
  try {
    return JSON.parse(json) as Item[];
  } catch {
    return [];
  }
};

export function listChecklists(db: Db, patientId: number): Fields[] {
  const rows = db
    .prepare('SELECT id, title, items_json, created_at FROM chart_checklists WHERE patient_id = ? ORDER BY id DESC')
    .all(patientId) as { id: number; title: string; items_json: string; created_at: string }[];
  return rows.map(({ items_json, ...row }) => ({ ...row, items: parse(items_json) }));
}

export function addChecklist(db: Db, patientId: number, body: Fields): Fields {
  const title = text(body, 'title', { max: 200 });
  if (!title) throw badRequest('Give the checklist a title.');
  const items = itemsField(body);
  if (items.length === 0) throw badRequest('Add at least one item, one per line.');
  const result = db
    .prepare('INSERT INTO chart_checklists (patient_id, title, items_json, created_at) VALUES (?, ?, ?, ?)')
    .run(patientId, title, JSON.stringify(items), new Date().toISOString());
  return listChecklists(db, patientId).find((c) => c.id === Number(result.lastInsertRowid)) as Fields;
}

export function setChecklistItems(db: Db, patientId: number, checklistId: number, body: Fields): Fields {
  const items = itemsField(body);
  const result = db
    .prepare('UPDATE chart_checklists SET items_json = ? WHERE id = ? AND patient_id = ?')
    .run(JSON.stringify(items), checklistId, patientId);
  if (result.changes === 0) throw notFound('That checklist is no longer on this chart.');
  return listChecklists(db, patientId).find((c) => c.id === checklistId) as Fields;
}

export function deleteChecklist(db: Db, patientId: number, checklistId: number): void {
  const result = db.prepare('DELETE FROM chart_checklists WHERE id = ? AND patient_id = ?').run(checklistId, patientId);
  if (result.changes === 0) throw notFound('That checklist is no longer on this chart.');
}

const STARTER_TEMPLATES = [
  { id: 0, name: 'New client intake', items: ['Verify insurance', 'Send consent packet', 'Schedule first session'] },
  { id: 0, name: 'Discharge', items: ['Final session note', 'Discharge summary', 'Close releases of information'] },
];

/** The clinician's own templates, or two starters until they make one. */
export function listTemplates(db: Db, therapistId: number): Fields[] {
  const rows = db
    .prepare('SELECT id, name, items_json FROM checklist_templates WHERE therapist_id = ? ORDER BY name')
    .all(therapistId) as { id: number; name: string; items_json: string }[];
  if (rows.length === 0)
    return STARTER_TEMPLATES.map((t) => ({ ...t, items: t.items.map((i) => ({ text: i, done: false })) }));
  return rows.map(({ items_json, ...row }) => ({ ...row, items: parse(items_json) }));
}

export function addTemplate(db: Db, therapistId: number, body: Fields): Fields {
  const name = text(body, 'name', { max: 120 });
  if (!name) throw badRequest('Name the template.');
  const items = itemsField(body).map((item) => ({ ...item, done: false }));
  if (items.length === 0) throw badRequest('Add at least one item, one per line.');
  const result = db
    .prepare('INSERT INTO checklist_templates (therapist_id, name, items_json, created_at) VALUES (?, ?, ?, ?)')
    .run(therapistId, name, JSON.stringify(items), new Date().toISOString());
  return { id: Number(result.lastInsertRowid), name, items };
}

export function deleteTemplate(db: Db, therapistId: number, templateId: number): void {
  const result = db
    .prepare('DELETE FROM checklist_templates WHERE id = ? AND therapist_id = ?')
    .run(templateId, therapistId);
  if (result.changes === 0) throw notFound('That template is no longer there.');
}
