import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { addSupervisionNote } from './supervision.js';

/** Notes a clinician might have written before bringing these courses to supervision (by client, oldest first). */
const NOTES: readonly (readonly [type: string, text: string, daysAgo: number])[][] = [
  [
    ['observation', 'Sleep and appetite back to baseline since week 10; PHQ-9 now in the minimal range.', 20],
    ['recommendation', 'Discuss spacing sessions to every other week and a relapse-prevention plan.', 5],
  ],
  [
    [
      'concern',
      'PHQ-9 rising for six weeks and item 9 endorsed at the last visit. Safety plan reviewed in session.',
      3,
    ],
  ],
  [
    ['observation', 'Scores flat around 12 for two months despite good attendance.', 30],
    ['recommendation', 'Consider adding behavioural activation or a medication consult; bring to case conference.', 10],
  ],
];

function seedNotes(db: Db, therapistId: number): void {
  const patients = db
    .prepare(
      `SELECT DISTINCT a.patient_id FROM assessments a JOIN patients p ON p.id = a.patient_id
       WHERE p.therapist_id = ? AND a.member_label IS NULL ORDER BY a.patient_id LIMIT ?`,
    )
    .pluck()
    .all(therapistId, NOTES.length) as number[];
  patients.forEach((patientId, index) => {
    for (const [noteType, noteText, daysAgo] of NOTES[index] ?? []) {
      const when = new Date(Date.now() - daysAgo * 86_400_000).toISOString();
      addSupervisionNote(db, therapistId, { patient_id: patientId, note_type: noteType, note_text: noteText }, when);
    }
  });
}

/** Supervision notes on a few demo courses (after the measure histories they talk about). */
export const supervisionNoteSeeder: Seeder = {
  name: 'supervision-notes',
  run(db: Db) {
    const ids = db
      .prepare('SELECT id FROM therapists WHERE email LIKE ? ORDER BY id')
      .pluck()
      .all(`%@${DEMO_DOMAIN}`) as number[];
    for (const id of ids) seedNotes(db, id);
  },
};
