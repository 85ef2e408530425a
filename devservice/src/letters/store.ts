import type { Db } from '../db.js';
import { badRequest, notFound } from '../http.js';
import type { PatientRecord } from '../patients/store.js';
import { cadenceOf, visitDays } from '../schedule/cadence.js';
import { credentialsOf, nameOf } from '../sessions/store.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { DateTime } from 'luxon';

export const LETTER_TEMPLATES = [
  {
    id: 'attendance',
    name: 'Attendance confirmation',
    description: 'Confirms that the client attends sessions, for an employer or school.',
    options: [
      { key: 'recipient', label: 'Recipient', type: 'text', required: true, placeholder: 'e.g. Human Resources' },
      { key: 'include_frequency', label: 'Mention session frequency', type: 'checkbox', required: false },
    ],
  },
  {
    id: 'esa',
    name: 'Support letter',
    description: 'A letter describing the client’s need for support and accommodation.',
    options: [
      { key: 'recipient', label: 'Recipient', type: 'text', required: true, placeholder: 'e.g. Landlord' },
      { key: 'tone', label: 'Tone', type: 'select', required: false, options: ['Formal', 'Warm'] },
      { key: 'details', label: 'Details to include', type: 'textarea', required: false },
      { key: 'consent', label: 'The client consented to this letter', type: 'checkbox', required: true },
    ],
  },
];

/**
 * The frequency a letter states comes from the schedule, never a default: a fortnightly client is
 * not "weekly", and a record with no pattern yet says so for the clinician to fill in.
 */
function frequencySentence(db: Db, therapistId: number, patientId: number): string {
  const cadence = cadenceOf(visitDays(db, therapistId, patientId));
  return cadence
    ? ` Sessions take place ${cadence}.`
    : ' [Session frequency: the schedule does not show a regular pattern yet; state it here.]';
}

/** Who the letter is from, as a signature carries it: name and the licence or registration on file. */
function signatureBlock(db: Db, therapistId: number): string {
  return (
    [nameOf(db, therapistId), credentialsOf(db, therapistId)].filter(Boolean).join(', ') || 'The treating clinician'
  );
}

interface LetterRow {
  id: number;
  patient_id: number;
  template_id: string;
  title: string;
  content: string;
  status: string;
  created_at: string;
  updated_at: string;
}

export function createLetter(
  db: Db,
  therapistId: number,
  patient: PatientRecord,
  templateId: string,
  options: Record<string, unknown>,
) {
  const template = LETTER_TEMPLATES.find((t) => t.id === templateId);
  if (!template) throw badRequest('Choose a letter template.');
  const name = String(patient.display_name ?? patient.client_id);
  const recipient =
    typeof options.recipient === 'string' && options.recipient.trim()
      ? options.recipient.trim()
      : 'To whom it may concern';
  const details = typeof options.details === 'string' && options.details.trim() ? `\n\n${options.details.trim()}` : '';
  const content = [
    DateTime.fromISO(clinicianToday(db, therapistId)).setLocale('en-US').toFormat('LLLL d, yyyy'),
    '',
    `${recipient},`,
    '',
    `I am writing regarding ${name}, who is currently in care with me.${options.include_frequency ? frequencySentence(db, therapistId, patient.id) : ''}${details}`,
    '',
    'Please contact me with any questions.',
    '',
    'Sincerely,',
    '',
    signatureBlock(db, therapistId),
    '',
    '[Local demo draft from devservice; review before sending.]',
  ].join('\n');
  const now = new Date().toISOString();
  const title = `${template.name} for ${name}`;
  const result = db
    .prepare(
      'INSERT INTO patient_letters (patient_id, template_id, title, content, status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
    )
    .run(patient.id, template.id, title, content, 'draft', now, now);
  return { id: Number(result.lastInsertRowid), title, content, status: 'draft' };
}

export function updateLetter(db: Db, therapistId: number, letterId: number, content: string, status?: string) {
  const row = db
    .prepare(
      'SELECT l.* FROM patient_letters l JOIN patients p ON p.id = l.patient_id WHERE l.id = ? AND p.therapist_id = ?',
    )
    .get(letterId, therapistId) as LetterRow | undefined;
  if (!row) throw notFound('Letter not found.');
  if (row.status === 'finalized') throw badRequest('This letter is finalized and can no longer change.');
  if (!content.trim()) throw badRequest('The letter is empty.');
  db.prepare('UPDATE patient_letters SET content = ?, status = ?, updated_at = ? WHERE id = ?').run(
    content,
    status ?? row.status,
    new Date().toISOString(),
    letterId,
  );
  return { id: letterId, title: row.title, content, status: status ?? row.status };
}

/** The chart's saved letters, newest change first, for the clinician who owns the chart. */
export function listLetters(db: Db, therapistId: number, patientId: number) {
  const rows = db
    .prepare(
      `SELECT l.* FROM patient_letters l JOIN patients p ON p.id = l.patient_id
       WHERE l.patient_id = ? AND p.therapist_id = ? ORDER BY l.updated_at DESC, l.id DESC`,
    )
    .all(patientId, therapistId) as LetterRow[];
  return rows.map((row) => ({
    id: row.id,
    template_id: row.template_id,
    title: row.title,
    content: row.content,
    status: row.status,
    created_at: row.created_at,
    updated_at: row.updated_at,
  }));
}
