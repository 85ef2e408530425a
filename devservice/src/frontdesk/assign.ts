import type { Db } from '../db.js';
import { badRequest, conflict, type Fields, notFound } from '../http.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { listAuthorizationRows, stateName } from '../schedule/authorizations.js';
import { logActivity } from '../practice/activity.js';
import { consoleMembership, intakes } from '../practice/store.js';
import { chartFromInquiry, type InquiryRow } from './inquiries.js';

export const PICK_CLINICIAN = 'Pick a clinician who sees clients in this practice.';
export const ALREADY_ASSIGNED = 'This intake was already assigned.';

/**
 * The states a clinician may see clients in on their own calendar day: the licence's state and
 * every active authorization that has not run out. Null when nothing is recorded, so nothing can
 * be checked.
 */
export function licensedStates(db: Db, therapistId: number): Set<string> | null {
  const today = clinicianToday(db, therapistId);
  const home = db.prepare('SELECT practice_state FROM therapists WHERE id = ?').pluck().get(therapistId) as
    string | null;
  const authorizations = listAuthorizationRows(db, therapistId);
  if (!home && authorizations.length === 0) return null;
  const states = new Set<string>(home ? [home.toUpperCase()] : []);
  for (const a of authorizations) {
    if (a.status === 'active' && (a.expires_at === null || a.expires_at >= today)) states.add(a.state);
  }
  return states;
}

interface IntakeRecord {
  id: number;
  practice_id: number;
  prospect_name: string;
  prospect_contact: string;
  prospect_state: string | null;
  status: string;
  inquiry_id: number | null;
}

/**
 * Places an open intake with a clinician of the practice: their workspace gets the chart (the
 * linked inquiry's, when the request came through a booking page or a call). A prospect in a
 * state the clinician is not licensed in is refused as the schedule refuses such a session,
 * unless the admin gives a reason, which the activity log keeps.
 */
export function assignIntake(db: Db, actorId: number, intakeId: number, body: Fields): Fields {
  const { practice_id: practiceId } = consoleMembership(db, actorId);
  const assignee = Number(body.assigned_to);
  if (!Number.isSafeInteger(assignee) || assignee <= 0) throw badRequest(PICK_CLINICIAN);
  const reason = typeof body.override_reason === 'string' ? body.override_reason.trim().slice(0, 500) : '';
  return db.transaction(() => {
    const intake = db
      .prepare('SELECT * FROM practice_intakes WHERE id = ? AND practice_id = ?')
      .get(intakeId, practiceId) as IntakeRecord | undefined;
    if (!intake) throw notFound('This intake is not part of your practice.');
    if (intake.status !== 'new') throw conflict('INTAKE_CLOSED', ALREADY_ASSIGNED);
    const clinician = db
      .prepare(
        `SELECT t.first_name || ' ' || t.last_name AS name FROM practice_members m JOIN therapists t ON t.id = m.therapist_id
         WHERE m.practice_id = ? AND m.therapist_id = ? AND m.status = 'active'
           AND m.role IN ('owner', 'clinician', 'supervisor') AND lower(t.account_type) <> 'staff'`,
      )
      .get(practiceId, assignee) as { name: string } | undefined;
    if (!clinician) throw badRequest(PICK_CLINICIAN);
    const state = intake.prospect_state;
    const states = state ? licensedStates(db, assignee) : null;
    const outside = state !== null && states !== null && !states.has(state);
    if (outside && !reason) {
      throw conflict('JURISDICTION_WARNING', 'This client is in a state the clinician has not added.', {
        jurisdiction: {
          state,
          message: `This client's address is in ${stateName(state)}, and ${clinician.name} has not added an active authorization there.`,
        },
      });
    }
    const inquiry = intake.inquiry_id
      ? (db.prepare('SELECT * FROM front_desk_inquiries WHERE id = ?').get(intake.inquiry_id) as InquiryRow | undefined)
      : undefined;
    const contact = inquiry ?? { name: intake.prospect_name, email: '', phone: '' };
    if (!inquiry) {
      const at = intake.prospect_contact;
      Object.assign(contact, at.includes('@') ? { email: at } : { phone: at });
    }
    const patient = chartFromInquiry(db, assignee, { ...contact, name: intake.prospect_name });
    db.prepare("UPDATE practice_intakes SET status = 'assigned', assigned_to = ?, patient_id = ? WHERE id = ?").run(
      assignee,
      patient.id,
      intake.id,
    );
    if (inquiry && (inquiry.status === 'new' || inquiry.status === 'contacted')) {
      // The request now belongs to the clinician who took the client, at their own front desk.
      db.prepare(
        "UPDATE front_desk_inquiries SET status = 'accepted', therapist_id = ?, patient_id = ?, updated_at = ? WHERE id = ?",
      ).run(assignee, patient.id, new Date().toISOString(), inquiry.id);
    }
    logActivity(
      db,
      practiceId,
      actorId,
      outside ? 'intake_assigned_override' : 'intake_assigned',
      outside
        ? `Intake assigned to ${clinician.name} outside their licensed states (${state}). Reason: ${reason}`
        : `Intake assigned to ${clinician.name}.`,
      outside ? 'override' : 'ok',
    );
    return {
      patient_id: patient.id,
      patient: { id: patient.id, client_id: patient.client_id, display_name: intake.prospect_name },
      intakes: intakes(db, practiceId),
    };
  })();
}
