import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';
import { addExpense, saveGoal } from './summary.js';

/** A month goal and the ordinary costs of a solo practice over the last quarter. */
export const financesSeeder: Seeder = {
  name: 'finances',
  run(db: Db) {
    const id = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck().get(`licensed@${DEMO_DOMAIN}`) as
      number | undefined;
    if (!id) return;
    const today = clinicianToday(db, id);
    saveGoal(db, id, { monthly_goal_dollars: '3500' });
    const entries: [number, string, string, string][] = [
      [2, '650', 'rent', 'Shared office, two days a week'],
      [5, '59', 'software', 'Telehealth video subscription'],
      [12, '180', 'supervision', 'Peer consultation group'],
      [20, '38.40', 'office', 'Printer toner and intake folders'],
      [33, '650', 'rent', 'Shared office, two days a week'],
      [40, '425', 'education', 'Trauma-focused CBT workshop'],
      [55, '312', 'insurance', 'Malpractice insurance, quarterly'],
      [63, '650', 'rent', 'Shared office, two days a week'],
    ];
    for (const [daysAgo, amount, category, description] of entries)
      addExpense(db, id, { amount_dollars: amount, category, description, expense_date: addDays(today, -daysAgo) });
  },
};
