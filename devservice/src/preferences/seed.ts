import { DEMO_CLINICIANS } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';

/** Category, what was learned, from what, days ago. */
const LEARNED: Record<string, [string, string, string, number][]> = {
  licensed: [
    ['documentation', 'Writes DAP notes for follow-up sessions and SOAP for intakes.', 'Edits to 14 drafted notes', 2],
    ['language', 'Says "client", never "patient".', 'Edits to drafted notes', 5],
    ['documentation', 'Keeps the plan section to two sentences.', 'Edits to drafted plans', 9],
    ['measurement', 'Gives the PHQ-9 and GAD-7 every fourth session.', 'Assessment history', 16],
    ['scheduling', 'Leaves Friday afternoons free of sessions.', 'Schedule changes', 23],
  ],
  associate: [
    ['supervision', 'Flags risk language for supervision rather than in the note.', 'Chat history', 4],
    ['documentation', 'Prefers BIRP for couple sessions.', 'Edits to drafted notes', 11],
  ],
};

export const seeders: readonly Seeder[] = [
  {
    name: 'learned assistant preferences',
    run(db: Db) {
      const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
      const insert = db.prepare(
        'INSERT INTO agent_preferences (therapist_id, category, preference, learned_from, created_at) VALUES (?, ?, ?, ?, ?)',
      );
      for (const clinician of DEMO_CLINICIANS) {
        const id = idOf.get(clinician.email) as number | undefined;
        const rows = clinician.practice_role ? undefined : LEARNED[clinician.credential_type];
        if (id === undefined || !rows) continue;
        for (const [category, preference, from, daysAgo] of rows) {
          insert.run(id, category, preference, from, new Date(Date.now() - daysAgo * 86_400_000).toISOString());
        }
      }
    },
  },
];
