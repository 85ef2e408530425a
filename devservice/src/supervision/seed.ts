import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';

/**
 * What a trainee's and an associate's notebooks hold a few weeks into supervision: questions
 * still open, one the supervisor already answered, to-dos done, due and overdue.
 */

interface Plan {
  email: string;
  /** Per client (by the caseload's order) or general (null): title, details, priority, days ago, answered. */
  items: [number | null, string, string, 'normal' | 'high', number, string | null][];
  /** Client, text, due in days from today (negative: past), done. */
  actions: [number | null, string, number | null, boolean][];
}

const PLANS: Plan[] = [
  {
    email: `trainee@${DEMO_DOMAIN}`,
    items: [
      [
        0,
        'When to revisit the safety plan',
        'Passive ideation came up twice this month, both times denied intent. How often should we revisit the plan?',
        'high',
        2,
        null,
      ],
      [
        1,
        'Pacing exposure work',
        'Client wants to skip the middle of the hierarchy. Do I hold the pace or follow the client?',
        'normal',
        4,
        null,
      ],
      [
        null,
        'Self-disclosure',
        'A client asked whether I have anxiety too. How much is appropriate to share as a trainee?',
        'normal',
        6,
        null,
      ],
      [
        0,
        'Documenting a missed session',
        'Should a no-show be a note or only a schedule status?',
        'normal',
        13,
        'Write a brief contact note for each no-show and any outreach attempt; the schedule status alone does not show clinical follow-up.',
      ],
    ],
    actions: [
      [0, 'Review the safety plan together at the next session', 3, false],
      [0, 'Ask for a release to coordinate with the psychiatrist', -1, false],
      [1, 'Read the chapter on inhibitory learning before Thursday', -2, false],
      [null, 'Bring one recorded segment for group supervision', 9, false],
      [0, 'Add a contact note for last week’s no-show', -5, true],
    ],
  },
  {
    email: `associate@${DEMO_DOMAIN}`,
    items: [
      [
        0,
        'Couples sessions with an individual client',
        'The partner asked to join. Do I change the treatment frame or refer out for couples work?',
        'normal',
        3,
        null,
      ],
      [null, 'Caseload size', 'I am at 24 clients. What is sustainable while accruing hours?', 'normal', 8, null],
      [
        1,
        'Billing for a late-cancel',
        'Client cancelled 3 hours before. Do we charge the late fee this first time?',
        'normal',
        12,
        'Waive it the first time and restate the policy in writing; apply it from the next one.',
      ],
    ],
    actions: [
      [0, 'Draft a consent addendum for joint sessions', 5, false],
      [null, 'Track weekly caseload hours for a month', null, false],
      [1, 'Send the cancellation policy reminder', -1, true],
    ],
  },
];

export const supervisionSeeder: Seeder = {
  name: 'supervision demo notebooks',
  run(db: Db) {
    for (const plan of PLANS) {
      const owner = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck().get(plan.email) as
        number | undefined;
      if (owner === undefined) continue;
      const clients = db
        .prepare("SELECT id FROM patients WHERE therapist_id = ? AND status <> 'archived' ORDER BY id LIMIT 2")
        .pluck()
        .all(owner) as number[];
      const client = (index: number | null) => (index === null ? null : (clients[index] ?? null));
      const today = clinicianToday(db, owner);
      const ago = (days: number) => new Date(Date.now() - days * 86_400_000).toISOString();
      for (const [index, title, details, priority, days, answer] of plan.items) {
        const id = Number(
          db
            .prepare(
              `INSERT INTO agent_supervision_items (therapist_id, patient_id, title, details, priority, source, status, discussed_at, created_at)
               VALUES (?, ?, ?, ?, ?, 'manual', ?, ?, ?)`,
            )
            .run(
              owner,
              client(index),
              title,
              details,
              priority,
              answer ? 'discussed' : 'open',
              answer ? ago(days - 4) : null,
              ago(days),
            ).lastInsertRowid,
        );
        if (answer) {
          db.prepare(
            `INSERT INTO supervision_feedback (therapist_id, patient_id, item_id, feedback_text, source, created_at, updated_at)
             VALUES (?, ?, ?, ?, 'notebook', ?, ?)`,
          ).run(owner, client(index), id, answer, ago(days - 4), ago(days - 4));
        }
      }
      for (const [index, text, due, done] of plan.actions) {
        db.prepare(
          `INSERT INTO supervision_action_items (therapist_id, patient_id, text, due_at, status, completed_at, created_at)
           VALUES (?, ?, ?, ?, ?, ?, ?)`,
        ).run(
          owner,
          client(index),
          text,
          due === null ? null : addDays(today, due),
          done ? 'done' : 'open',
          done ? ago(1) : null,
          ago(10),
        );
      }
    }
  },
};
