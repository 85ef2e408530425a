import { DEMO_CLINICIANS } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';

const LICENSED_MEMORY = [
  '- Writes DAP notes; prefers short, plain summaries.',
  '- Sees most clients weekly on Tuesday to Thursday afternoons.',
  '- Uses PHQ-9 and GAD-7 every fourth session.',
].join('\n');

const SUMMARIES = [
  'Planned a risk review for two clients with recent sleep changes; agreed to check in after their next sessions.',
  'Drafted a coordination letter outline for a client seeing a psychiatrist; the clinician will finish it.',
];

/**
 * The demo clinicians have done the assistant's first interview (their profile is stored), so the
 * panel does not open by itself on every demo sign-in; the licensed one also has memory to show.
 */
export const seeders: readonly Seeder[] = [
  {
    name: 'agent profiles and memory',
    run(db: Db) {
      const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
      const stamp = new Date().toISOString();
      for (const clinician of DEMO_CLINICIANS) {
        const id = idOf.get(clinician.email) as number | undefined;
        if (id === undefined) continue;
        db.prepare('INSERT OR IGNORE INTO agent_profiles (therapist_id, profile, updated_at) VALUES (?, ?, ?)').run(
          id,
          `Step 1: First, how should I know you?\n${clinician.first}, ${clinician.credential_type} clinician.`,
          stamp,
        );
        if (clinician.credential_type !== 'licensed' || clinician.practice_role) continue;
        db.prepare(
          'INSERT OR IGNORE INTO agent_memory (therapist_id, patient_id, memory_md, updated_at) VALUES (?, 0, ?, ?)',
        ).run(id, LICENSED_MEMORY, stamp);
        for (const summary of SUMMARIES) {
          db.prepare('INSERT INTO agent_summaries (therapist_id, summary, created_at) VALUES (?, ?, ?)').run(
            id,
            summary,
            stamp,
          );
        }
      }
    },
  },
];
