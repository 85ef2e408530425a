import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';

const TRAINEE = {
  acknowledged: true,
  discipline: 'mft',
  practice_state: 'CA',
  school_email: 'trainee@students.demo.nuvo.test',
  school_email_verified: true,
  training_program: 'MA Counseling Psychology, evening cohort',
  expected_graduation_year: new Date().getFullYear() + 1,
  supervisors: [
    {
      role: 'site',
      name: 'Dr. Imani Okafor',
      email: 'iokafor@clinic.demo.nuvo.test',
      site_name: 'Eastside Community Counseling',
    },
  ],
};

const ASSOCIATE = {
  practice_setting: 'Group practice',
  credential_number: 'AMFT 128844',
  licensure_board: 'Board of Behavioral Sciences',
  supervisor_name: 'Dr. Marcus Bell',
  supervisor_license: 'LMFT 45120',
  associate_registration_date: '2025-03-10',
  licensure_target_date: '2027-06-30',
  dashboard_focus: ['Notes', 'Outcomes', 'Schedule'],
};

/** The demo trainee and associate finished their setup; their answers feed their homes. */
export const seeders: readonly Seeder[] = [
  {
    name: 'dashboard-onboarding',
    run(db: Db) {
      const now = new Date().toISOString();
      const insert = db.prepare(
        `INSERT OR IGNORE INTO onboarding_wizards (therapist_id, wizard, step, skipped_steps, data, completed_at, updated_at)
         VALUES (?, ?, ?, '[]', ?, ?, ?)`,
      );
      const idOf = (email: string) =>
        (db.prepare('SELECT id FROM therapists WHERE email = ?').get(email) as { id: number } | undefined)?.id;
      const trainee = idOf('trainee@demo.nuvo.test');
      if (trainee) insert.run(trainee, 'trainee', 5, JSON.stringify(TRAINEE), now, now);
      const associate = idOf('associate@demo.nuvo.test');
      if (associate) insert.run(associate, 'associate', 5, JSON.stringify(ASSOCIATE), now, now);
    },
  },
];
