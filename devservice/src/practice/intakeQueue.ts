import type { Db } from '../db.js';

/** The group practice an account works in, when it has more than one active member; else null. */
export function groupPracticeOf(db: Db, therapistId: number): number | null {
  const row = db
    .prepare(
      `SELECT m.practice_id, (SELECT count(*) FROM practice_members o WHERE o.practice_id = m.practice_id AND o.status = 'active') AS size
       FROM practice_members m WHERE m.therapist_id = ? AND m.status = 'active'`,
    )
    .get(therapistId) as { practice_id: number; size: number } | undefined;
  return row && row.size > 1 ? row.practice_id : null;
}

/**
 * A request that reached one clinician of a group practice also waits in the practice's intake
 * queue, so the owner can place it with whoever has room. Returns the intake's id, or null for a
 * solo clinician.
 */
export function queueIntake(
  db: Db,
  therapistId: number,
  fields: { inquiryId: number; name: string; contact: string; concern: string; state: string | null; at: string },
): number | null {
  const practiceId = groupPracticeOf(db, therapistId);
  if (practiceId === null) return null;
  return Number(
    db
      .prepare(
        `INSERT INTO practice_intakes (practice_id, prospect_name, prospect_contact, presenting_concern, prospect_state,
           inquiry_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)`,
      )
      .run(practiceId, fields.name, fields.contact, fields.concern, fields.state, fields.inquiryId, fields.at)
      .lastInsertRowid,
  );
}

/** An inquiry answered at the front desk needs no placing any more. */
export function closeIntakeOfInquiry(db: Db, inquiryId: number): void {
  db.prepare("UPDATE practice_intakes SET status = 'closed' WHERE inquiry_id = ? AND status = 'new'").run(inquiryId);
}
