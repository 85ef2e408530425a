import type { Db } from '../db.js';

/** A new inquiry in a clinician's front-desk queue, as a care request from the public booking page leaves it. */
export function addInquiry(
  db: Db,
  inquiry: { therapistId: number; name: string; contact: string; message: string; source?: string },
): number {
  return Number(
    db
      .prepare(
        `INSERT INTO front_desk_inquiries (therapist_id, name, contact, message, source, status, created_at)
         VALUES (?, ?, ?, ?, ?, 'new', ?)`,
      )
      .run(
        inquiry.therapistId,
        inquiry.name,
        inquiry.contact,
        inquiry.message,
        inquiry.source ?? 'booking_page',
        new Date().toISOString(),
      ).lastInsertRowid,
  );
}
