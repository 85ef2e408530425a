import type { Db } from '../db.js';
import { badRequest, dateField, type Fields, notFound, text } from '../http.js';

export const CONTACT_TYPES: Record<string, string> = {
  emergency: 'Emergency contact',
  guardian: 'Parent / guardian',
  family: 'Family member',
  psychiatrist: 'Psychiatrist',
  primary_care: 'Primary care',
  school: 'School',
  attorney: 'Attorney',
  other: 'Other',
};

export const ROI_STATUSES = ['none', 'requested', 'active', 'expired', 'revoked'] as const;

interface ContactRow {
  id: number;
  contact_type: string;
  name: string;
  relationship: string;
  phone: string;
  email: string;
  roi_status: string;
  roi_granted_on: string | null;
  roi_expires_on: string | null;
  created_at: string;
}

/**
 * The release's standing on the clinician's day: an active release whose last day has come is
 * expired from that day on, in the clinician's own zone (a release ending "2026-03-10" is no
 * longer shown as active on the 10th in Tokyo, while it still is on the evening of the 9th in
 * Los Angeles, whatever UTC's date).
 */
export function roiStanding(row: Pick<ContactRow, 'roi_status' | 'roi_expires_on'>, today: string): string {
  if (row.roi_status === 'active' && row.roi_expires_on && row.roi_expires_on <= today) return 'expired';
  return row.roi_status;
}

export function listContacts(db: Db, patientId: number, today: string): Fields[] {
  const rows = db
    .prepare(
      `SELECT id, contact_type, name, relationship, phone, email, roi_status, roi_granted_on, roi_expires_on, created_at
         FROM chart_contacts WHERE patient_id = ? ORDER BY id`,
    )
    .all(patientId) as ContactRow[];
  return rows.map((row) => ({ ...row, roi_status: roiStanding(row, today) }));
}

/** Raw rows, for the timeline: when each release was granted and when it ran out. */
export function contactRows(db: Db, patientId: number): ContactRow[] {
  return db.prepare('SELECT * FROM chart_contacts WHERE patient_id = ? ORDER BY id').all(patientId) as ContactRow[];
}

function roiField(body: Fields): string | undefined {
  if (body.roi_status === undefined) return undefined;
  const status = text(body, 'roi_status', { max: 20 });
  if (!(ROI_STATUSES as readonly string[]).includes(status))
    throw badRequest('A release is none, requested, active, expired or revoked.');
  return status;
}

export function addContact(db: Db, patientId: number, body: Fields, today: string): Fields {
  const name = text(body, 'name', { max: 200 });
  if (!name) throw badRequest('Enter the contact’s name.');
  const contactType = text(body, 'contact_type', { max: 40 }) || 'emergency';
  if (!CONTACT_TYPES[contactType]) throw badRequest('Choose one of the contact types.');
  const roi = roiField(body) ?? 'none';
  const result = db
    .prepare(
      `INSERT INTO chart_contacts (patient_id, contact_type, name, relationship, phone, email, roi_status,
         roi_granted_on, roi_expires_on, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    )
    .run(
      patientId,
      contactType,
      name,
      text(body, 'relationship', { max: 100 }),
      text(body, 'phone', { max: 40 }),
      text(body, 'email', { max: 254 }),
      roi,
      roi === 'active' ? today : null,
      dateField(body, 'roi_expires_on'),
      new Date().toISOString(),
    );
  return contactById(db, patientId, Number(result.lastInsertRowid), today);
}

function contactById(db: Db, patientId: number, id: number, today: string): Fields {
  const row = listContacts(db, patientId, today).find((contact) => contact.id === id);
  if (!row) throw notFound('That contact is no longer on this chart.');
  return row;
}

/**
 * Granting (again) starts the release on the clinician's day; an expiry date may come with it.
 * A release that has run out stays expired until it is granted anew.
 */
export function updateContact(db: Db, patientId: number, contactId: number, body: Fields, today: string): Fields {
  contactById(db, patientId, contactId, today);
  const roi = roiField(body);
  const sets: string[] = [];
  const values: unknown[] = [];
  for (const [key, max] of [
    ['name', 200],
    ['relationship', 100],
    ['phone', 40],
    ['email', 254],
  ] as const) {
    if (body[key] === undefined) continue;
    const value = text(body, key, { max });
    if (key === 'name' && !value) throw badRequest('Enter the contact’s name.');
    sets.push(`${key} = ?`);
    values.push(value);
  }
  if (roi !== undefined) {
    sets.push('roi_status = ?');
    values.push(roi);
    if (roi === 'active') {
      const expires = dateField(body, 'roi_expires_on');
      if (expires !== null && expires <= today) throw badRequest('A release being granted must end after today.');
      sets.push('roi_granted_on = ?', 'roi_expires_on = ?');
      values.push(today, expires);
    }
  } else if (body.roi_expires_on !== undefined) {
    sets.push('roi_expires_on = ?');
    values.push(dateField(body, 'roi_expires_on'));
  }
  if (sets.length > 0)
    db.prepare(`UPDATE chart_contacts SET ${sets.join(', ')} WHERE id = ? AND patient_id = ?`).run(
      ...values,
      contactId,
      patientId,
    );
  return contactById(db, patientId, contactId, today);
}

export function deleteContact(db: Db, patientId: number, contactId: number): void {
  const result = db.prepare('DELETE FROM chart_contacts WHERE id = ? AND patient_id = ?').run(contactId, patientId);
  if (result.changes === 0) throw notFound('That contact is no longer on this chart.');
}
