import { DEMO_CLINICIANS } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { CURRENT_LEGAL_DOCUMENTS, recordAcceptance } from './store.js';

/** Demo clinicians have accepted the current documents. */
export const legalSeeder: Seeder = {
  name: 'legal',
  // Seeded together with the demo alerts before the two areas were split.
  formerly: ['workspace'],
  run(db: Db) {
    const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
    for (const clinician of DEMO_CLINICIANS) {
      const therapistId = idOf.get(clinician.email) as number | undefined;
      if (therapistId !== undefined) for (const doc of CURRENT_LEGAL_DOCUMENTS) recordAcceptance(db, therapistId, doc);
    }
  },
};
