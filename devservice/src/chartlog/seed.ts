import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { recordAccess } from '../shared/chartAccess.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';

/** Tasks on a few charts (some overdue, one ticked by itself) and a little access history. */
export const chartLogSeeder: Seeder = {
  name: 'chart-tasks-and-access',
  run(db: Db) {
    const therapists = db
      .prepare("SELECT id, first_name || ' ' || last_name AS name FROM therapists WHERE email LIKE ? ORDER BY id")
      .all(`%@${DEMO_DOMAIN}`) as { id: number; name: string }[];
    const insert = db.prepare(
      'INSERT INTO patient_tasks (patient_id, label, status, due_at, auto_trigger, completed_by, completed_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
    );
    for (const therapist of therapists) {
      const today = clinicianToday(db, therapist.id);
      const at = (daysAgo: number) => `${addDays(today, -daysAgo)}T17:30:00.000Z`;
      const patients = db
        .prepare(
          `SELECT id FROM patients WHERE therapist_id = ? AND status = 'active' AND is_sample = 0 ORDER BY id LIMIT 6`,
        )
        .pluck()
        .all(therapist.id) as number[];
      patients.forEach((patientId, index) => {
        if (index % 2 === 0) {
          insert.run(
            patientId,
            'Request records from previous provider',
            'open',
            addDays(today, -3 - index),
            null,
            null,
            null,
            at(20),
          );
          insert.run(
            patientId,
            'Review the treatment plan with the client',
            'open',
            addDays(today, 10),
            'treatment_plan_reviewed',
            null,
            null,
            at(1),
          );
          insert.run(
            patientId,
            'Send intake paperwork',
            'done',
            addDays(today, -30),
            null,
            'clinician',
            at(29),
            at(35),
          );
        } else {
          insert.run(
            patientId,
            'Coordinate with psychiatrist about medication',
            'open',
            addDays(today, 4),
            null,
            null,
            null,
            at(6),
          );
        }
        recordAccess(db, {
          patientId,
          actor: therapist.name,
          actorType: 'clinician',
          area: 'chart',
          at: at(index + 1),
        });
        if (index === 1)
          recordAccess(db, { patientId, actor: 'Client', actorType: 'client_portal', area: 'portal_chart', at: at(2) });
      });
    }
  },
};
