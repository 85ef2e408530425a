import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { answersForTotal, instrumentById } from './scoring.js';
import { administer } from './store.js';
import { createCheckin } from './checkins.js';
import { raiseAlert } from './alerts.js';
import { addDays, DEFAULT_ZONE, todayIn } from '../shared/clinicianDay.js';

/** One client's course: PHQ-9, GAD-7 and PCL-5 from first to last score (null: not given). */
interface Course {
  phq: [number, number] | null;
  gad: [number, number] | null;
  pcl: [number, number] | null;
  /** Days since the newest administration. */
  lastDaysAgo: number;
  /** Administrations, two weeks apart. */
  points: number;
  /** PHQ-9 item 9 answered above 0 at the newest administration. */
  item9?: boolean;
  /** A late rise after a good start (relapse). */
  relapse?: boolean;
}

// Improving, worsening and flat courses, some overdue, one relapse, one with a risk item.
const COURSES: readonly Course[] = [
  { phq: [19, 6], gad: [15, 5], pcl: null, lastDaysAgo: 4, points: 11 },
  { phq: [8, 17], gad: [7, 14], pcl: null, lastDaysAgo: 2, points: 9, item9: true },
  { phq: [12, 12], gad: [10, 11], pcl: null, lastDaysAgo: 9, points: 8 },
  { phq: [14, 9], gad: null, pcl: [58, 34], lastDaysAgo: 6, points: 10 },
  { phq: [11, 4], gad: [9, 4], pcl: null, lastDaysAgo: 12, points: 7 },
  { phq: [7, 8], gad: [6, 6], pcl: null, lastDaysAgo: 20, points: 6 },
  { phq: [10, 15], gad: null, pcl: [38, 52], lastDaysAgo: 5, points: 8 },
  { phq: [9, 5], gad: [16, 8], pcl: null, lastDaysAgo: 15, points: 9 },
  { phq: [13, 12], gad: [12, 12], pcl: null, lastDaysAgo: 52, points: 5 },
  { phq: [22, 11], gad: [17, 10], pcl: null, lastDaysAgo: 3, points: 11 },
  { phq: [15, 14], gad: [11, 12], pcl: null, lastDaysAgo: 38, points: 6 },
  { phq: [16, 13], gad: [13, 11], pcl: null, lastDaysAgo: 7, points: 10, relapse: true },
];

/** A day some days back on the demo practice's calendar. */
function dayAgo(daysAgo: number): string {
  return addDays(todayIn(DEFAULT_ZONE), -daysAgo);
}

/** A morning some days back, as the service stores administration times (an instant). */
function at(daysAgo: number): string {
  return `${dayAgo(daysAgo)}T15:00:00.000Z`;
}

function scoreAt(
  [first, last]: [number, number],
  step: number,
  points: number,
  relapse: boolean,
  seed: number,
): number {
  const t = points <= 1 ? 1 : step / (points - 1);
  // A relapse dips to two thirds of the way and climbs back to the last score.
  const line = relapse
    ? t < 0.6
      ? first + (last - 3 - first) * (t / 0.6) - 2 * (t / 0.6)
      : last - 5 + 5 * ((t - 0.6) / 0.4)
    : first + (last - first) * t;
  const noise = ((seed * 7 + step * 3) % 5) - 2;
  return Math.max(0, Math.round(line + (step === 0 || step === points - 1 ? 0 : noise)));
}

export function responses(type: string, total: number, item9 = false): { questionId: string; value: number }[] {
  const instrument = instrumentById(type);
  if (!instrument) return [];
  const values = answersForTotal(instrument, item9 ? total - 1 : total);
  if (item9) values[8] = 1;
  return values.map((value, index) => ({ questionId: instrument.questions[index]?.id ?? '', value }));
}

export function seedHistories(db: Db, therapistId: number): void {
  const patients = db
    .prepare(
      `SELECT p.id FROM patients p WHERE p.therapist_id = ? AND p.status = 'active' AND p.is_sample = 0
         AND json_extract(p.fields, '$.client_type') = 'individual'
         AND EXISTS (SELECT 1 FROM patient_sessions s WHERE s.patient_id = p.id)
       ORDER BY p.id LIMIT ?`,
    )
    .pluck()
    .all(therapistId, COURSES.length) as number[];
  // Measures are mostly given in session: an administration moves to a session within three days.
  const sessionNear = db.prepare(
    `SELECT id, session_date FROM patient_sessions WHERE patient_id = ? AND session_date BETWEEN ? AND ?
     ORDER BY abs(julianday(session_date) - julianday(?)) LIMIT 1`,
  );
  patients.forEach((patientId, index) => {
    const course = COURSES[index] as Course;
    for (let step = 0; step < course.points; step += 1) {
      const daysAgo = course.lastDaysAgo + (course.points - 1 - step) * 14;
      const planned = dayAgo(daysAgo);
      const near = sessionNear.get(patientId, dayAgo(daysAgo + 3), dayAgo(daysAgo - 3), planned) as
        { id: number; session_date: string } | undefined;
      const when = near ? `${near.session_date}T15:00:00.000Z` : `${planned}T15:00:00.000Z`;
      const sessionId = near?.id ?? null;
      const newest = step === course.points - 1;
      const give = (type: string, range: [number, number] | null, every = 1) => {
        if (!range || step % every !== 0) return;
        const total = scoreAt(range, step, course.points, course.relapse === true, index);
        administer(db, therapistId, {
          patientId,
          templateType: type,
          responses: responses(type, total, type === 'phq-9' && newest && course.item9 === true),
          sessionId,
          administeredAt: when,
        });
      };
      give('phq-9', course.phq);
      // GAD-7 is skipped now and then, as in a real practice; PCL-5 is monthly.
      if (!(index % 3 === 2 && step % 3 === 1)) give('gad-7', course.gad);
      give('pcl-5', course.pcl, 2);
    }
    if (index % 4 === 0) createCheckin(db, therapistId, { patient_id: patientId });
  });
  const first = patients[0];
  if (first !== undefined) {
    raiseAlert(db, therapistId, first, {
      severity: 'SUCCESS',
      alert_type: 'remission',
      title: 'PHQ-9 remission reached',
      description: 'PHQ-9 fell below 10 from a baseline of 19.',
      created_at: at(4),
    });
  }
  const third = patients[2];
  if (third !== undefined) {
    raiseAlert(db, therapistId, third, {
      severity: 'WARNING',
      alert_type: 'non_response',
      title: 'No response after 8 weeks',
      description: 'PHQ-9 has stayed near 12 across eight administrations. Consider adjusting the plan.',
      created_at: at(9),
    });
  }
}

/** Several months of measures for the demo caseloads (after the caseload seeder). */
export const assessmentHistorySeeder: Seeder = {
  name: 'assessment-histories',
  run(db: Db) {
    const ids = db
      .prepare(`SELECT id FROM therapists WHERE email LIKE ? ORDER BY id`)
      .pluck()
      .all(`%@${DEMO_DOMAIN}`) as number[];
    for (const id of ids) {
      seedHistories(db, id);
      // Couples and families too, so their member charts have something to compare.
      seedUnitHistories(db, id);
    }
  },
};

/** Each member's course on a couple or family instrument: first and last score, and a visit they missed. */
const UNIT_COURSES: Record<
  'couple' | 'family',
  { type: string; points: number; members: [number, number, number?][] }[]
> = {
  couple: [
    {
      type: 'ras',
      points: 6,
      members: [
        [18, 27],
        [22, 21, 3],
      ],
    },
    {
      type: 'das-4',
      points: 3,
      members: [
        [11, 16],
        [13, 13],
      ],
    },
  ],
  family: [
    {
      type: 'score-15',
      points: 5,
      members: [
        [30, 24],
        [26, 27, 2],
        [33, 36],
      ],
    },
  ],
};

function seedUnitHistories(db: Db, therapistId: number): void {
  const units = db
    .prepare(
      `SELECT id, json_extract(fields, '$.client_type') AS kind, json_extract(fields, '$.members') AS members
       FROM patients WHERE therapist_id = ? AND status = 'active' AND is_sample = 0
         AND json_extract(fields, '$.client_type') IN ('couple', 'family') ORDER BY id`,
    )
    .all(therapistId) as { id: number; kind: 'couple' | 'family'; members: string | null }[];
  for (const unit of units) {
    let names: string[] = [];
    try {
      names = JSON.parse(unit.members ?? '[]') as string[];
    } catch {
      continue;
    }
    for (const course of UNIT_COURSES[unit.kind]) {
      course.members.forEach(([first, last, missed], index) => {
        const member = names[index];
        if (!member) return;
        for (let step = 0; step < course.points; step += 1) {
          if (step === missed) continue;
          const total = scoreAt([first, last], step, course.points, false, index);
          administer(db, therapistId, {
            patientId: unit.id,
            templateType: course.type,
            responses: responses(course.type, total),
            memberLabel: member,
            administeredAt: at(6 + (course.points - 1 - step) * 14),
          });
        }
      });
    }
  }
}
