import { randomUUID } from 'node:crypto';
import { DateTime } from 'luxon';
import { responses } from '../assessments/seed.js';
import { administer } from '../assessments/store.js';
import { raiseAlert } from '../assessments/alerts.js';
import type { Db } from '../db.js';
import { ApiError, type Fields } from '../http.js';
import { addHistory } from '../caseload/seed.js';
import { between, drawIndividual, generator, type Random } from '../patients/seed.js';
import { createPatient, getPatient, type PatientRecord } from '../patients/store.js';
import { createAppointments } from '../schedule/store.js';
import { scheduleProfile } from '../schedule/settings.js';

const INSTRUMENTS: Record<string, [string, string, number]> = {
  phq9: ['phq-9', 'PHQ-9', 27],
  gad7: ['gad-7', 'GAD-7', 21],
  pcl5: ['pcl-5', 'PCL-5', 80],
};
const HOURS = [9, 10, 11, 13, 14, 15, 16];

export interface DemoPatient extends PatientRecord {
  created: { sessions: number; assessments: number; appointments: number; alerts: number };
}

/**
 * A new, randomized client for the signed-in clinician, drawn from the same pools as the demo
 * caseloads: a few notes (the newest unsigned), a measure at each session, an outcome alert and the
 * next two appointments. Everything is made in one transaction, so a failure leaves no half client.
 */
export function createDemoPatient(db: Db, therapistId: number, random: Random = generator(randomUUID())): DemoPatient {
  return db.transaction(() => {
    const names = db
      .prepare(
        `SELECT json_extract(fields, '$.display_name') FROM patients WHERE therapist_id = ? AND status != 'deleted'`,
      )
      .pluck()
      .all(therapistId) as (string | null)[];
    // Full names only: a caseload may already hold every first name of the pool.
    const used = new Set(names.filter((n): n is string => typeof n === 'string'));
    if (used.size > 1500) used.clear();
    const { fields, concern } = drawIndividual(random, [19, 72], used);
    const patient = createPatient(db, therapistId, fields);

    const sessions = between(random, 3, 6);
    addHistory(db, random, patient.id, sessions, between(random, 2, 9), 1, concern);

    const own = concern.measure ? INSTRUMENTS[concern.measure] : undefined;
    const [type, label, top] = own ?? INSTRUMENTS.phq9!;
    const dates = db
      .prepare('SELECT id, session_date FROM patient_sessions WHERE patient_id = ? ORDER BY session_date')
      .all(patient.id) as { id: number; session_date: string }[];
    // A concern measured on another scale starts the PHQ-9 in the moderate range instead.
    // The PHQ-9 stays below the point where its self-harm item would be answered: a demo client
    // with an endorsed risk item would raise a crisis alert nobody asked for.
    const ceiling = type === 'phq-9' ? 24 : top;
    const first = Math.min(own ? concern.start[0] : between(random, 10, 18), ceiling);
    const improving = random() < 0.7;
    const last = improving
      ? Math.max(0, first - between(random, 3, Math.max(4, Math.round(first / 2))))
      : Math.min(ceiling, first + between(random, 2, 5));
    dates.forEach((session, step) => {
      const t = dates.length <= 1 ? 1 : step / (dates.length - 1);
      const total = Math.round(first + (last - first) * t);
      administer(db, therapistId, {
        patientId: patient.id,
        templateType: type,
        responses: responses(type, total),
        sessionId: session.id,
        administeredAt: `${session.session_date}T15:00:00.000Z`,
      });
    });
    raiseAlert(
      db,
      therapistId,
      patient.id,
      improving
        ? {
            severity: 'SUCCESS',
            alert_type: 'improvement',
            title: `${label} improved`,
            description: `${label} fell from ${first} to ${last} since intake.`,
          }
        : {
            severity: 'WARNING',
            alert_type: 'deterioration',
            title: `${label} rising`,
            description: `${label} rose from ${first} to ${last} since intake. Consider reviewing the plan.`,
          },
    );

    const appointments = bookNext(db, therapistId, patient.id, fields, random);
    return {
      ...getPatient(db, therapistId, patient.id),
      created: { sessions, assessments: dates.length, appointments, alerts: 1 },
    };
  })();
}

/**
 * The next two weekly sessions at a free hour inside the clinician's working hours. A slot the
 * schedule refuses (taken, outside hours) is skipped, never forced.
 */
function bookNext(db: Db, therapistId: number, patientId: number, fields: Fields, random: Random): number {
  const zone = scheduleProfile(db, therapistId).time_zone;
  const duration = typeof fields.session_duration === 'number' ? fields.session_duration : 50;
  const today = DateTime.now().setZone(zone).startOf('day');
  let booked = 0;
  for (let day = between(random, 1, 5); day <= 21 && booked < 2; day += 1) {
    const date = today.plus({ days: day });
    if (date.weekday > 5) continue;
    for (const hour of HOURS) {
      try {
        createAppointments(db, therapistId, {
          patientId,
          appointmentType: 'individual',
          scheduledStart: date.set({ hour }).toISO(),
          durationMinutes: duration,
          location: fields.session_modality === 'telehealth' ? 'Telehealth' : 'Office',
        });
        booked += 1;
        day += 6;
        break;
      } catch (failure) {
        if (!(failure instanceof ApiError)) throw failure;
      }
    }
  }
  return booked;
}
