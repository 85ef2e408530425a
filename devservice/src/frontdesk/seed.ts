import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';

const DEMO = 'demo.nuvo.test';

const INQUIRIES: readonly [
  email: string,
  name: string,
  contact: string,
  message: string,
  status: string,
  hoursAgo: number,
][] = [
  [
    `owner@${DEMO}`,
    'Nadia Petrov',
    'nadia.p@example.test',
    'Looking for weekday morning sessions for anxiety. Do you take Cigna?',
    'new',
    3,
  ],
  [
    `owner@${DEMO}`,
    'Ben Okafor',
    '(510) 555-0163',
    'Requested a consultation call through the booking page.',
    'new',
    20,
  ],
  [
    `associate@${DEMO}`,
    'Lucia Romero',
    'lucia.romero@example.test',
    'Hoping to start family sessions with my son; Spanish preferred.',
    'new',
    30,
  ],
  [`licensed@${DEMO}`, 'Grace Kim', '(415) 555-0110', 'Asked about a sliding scale.', 'contacted', 72],
  [
    `licensed@${DEMO}`,
    'Ravi Menon',
    'ravi.menon@example.test',
    'Booked a first session for next Tuesday.',
    'scheduled',
    120,
  ],
];

export const seeders: readonly Seeder[] = [
  {
    name: 'frontdesk',
    run(db: Db) {
      const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
      const insert = db.prepare(
        'INSERT INTO front_desk_inquiries (therapist_id, name, contact, message, status, created_at) VALUES (?, ?, ?, ?, ?, ?)',
      );
      for (const [email, name, contact, message, status, hours] of INQUIRIES) {
        const id = idOf.get(email) as number | undefined;
        if (id !== undefined)
          insert.run(id, name, contact, message, status, new Date(Date.now() - hours * 3_600_000).toISOString());
      }
    },
  },
];
