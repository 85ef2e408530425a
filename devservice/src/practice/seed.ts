import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { addMember, type MemberRole, openPractice } from './store.js';

const DEMO = 'demo.nuvo.test';
const DAY_MS = 86_400_000;

/** Who works where: a caseload at its target, one with room, an owner who stopped taking clients. */
const MEMBERS: readonly [email: string, role: MemberRole, target: number | null, accepting: boolean][] = [
  [`staff@${DEMO}`, 'admin', null, false],
  [`licensed@${DEMO}`, 'supervisor', 35, false],
  [`associate@${DEMO}`, 'clinician', 24, true],
];

const INTAKES: readonly [name: string, contact: string, concern: string, insurance: string, daysAgo: number][] = [
  [
    'Sofia Alvarez (parent: Marisol)',
    'marisol.alvarez@example.test',
    'Teen, 15, refusing school since October',
    'Medi-Cal',
    0,
  ],
  ['Jordan Ellis', '(510) 555-0142', 'Panic attacks at work; asks for evening telehealth', 'Aetna PPO', 1],
  [
    'Priya Raman',
    'priya.raman@example.test',
    'Low mood after the birth of her second child; referred by her OB',
    'Blue Shield',
    2,
  ],
  ['Marcus and Dana Bell', '(415) 555-0187', 'Couples work after a cross-country move', 'Self-pay', 4],
];

const ACTIONS: readonly [
  category: string,
  type: string,
  title: string,
  summary: string,
  payload: object,
  status: string,
][] = [
  [
    'billing',
    'send_message',
    'Remind clients about balances past 30 days',
    'A short, friendly reminder for each client whose invoice is more than 30 days past due. Nothing is sent until you approve it.',
    {
      message:
        'Hello, this is a friendly reminder from Harborview Counseling Collective that you have an open balance. You can pay through your portal, or reply to set up a plan.',
    },
    'pending',
  ],
  [
    'schedule',
    'offer_openings',
    'Offer Thursday afternoon openings to the waitlist',
    'Amir Haddad has two open Thursday afternoon hours; waitlisted people who asked for afternoons would be offered them first.',
    {},
    'pending',
  ],
  [
    'compliance',
    'renew_consent',
    'Collect renewed telehealth consents',
    'Telehealth consents older than a year, sent for e-signature through the portal.',
    {},
    'approved',
  ],
];

export const seeders: readonly Seeder[] = [
  {
    name: 'practice',
    run(db: Db) {
      const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
      const owner = idOf.get(`owner@${DEMO}`) as number | undefined;
      if (owner === undefined) return;
      const now = Date.now();
      const ago = (days: number, hours = 0) => new Date(now - days * DAY_MS - hours * 3_600_000).toISOString();
      // A database older than the practice records already holds the owner's practice, kept
      // for them when the records came in: the demo fills that one rather than a second.
      const kept = db
        .prepare("SELECT practice_id FROM practice_members WHERE therapist_id = ? AND status <> 'removed'")
        .pluck()
        .get(owner) as number | undefined;
      const practiceId = kept ?? openPractice(db, owner, 'Harborview Counseling Collective', ago(400));
      db.prepare(
        `UPDATE practice_members SET caseload_target = 12, accepting_new_clients = 0 WHERE practice_id = ? AND therapist_id = ?`,
      ).run(practiceId, owner);
      db.prepare(
        "UPDATE practices SET name = 'Harborview Counseling Collective', mission = ?, values_text = ? WHERE id = ?",
      ).run(
        'Steady, evidence-based therapy for families and adults across the East Bay.',
        'Warmth, plain language, measurement-based care.',
        practiceId,
      );
      db.prepare("UPDATE therapists SET practice_name = 'Harborview Counseling Collective' WHERE id = ?").run(owner);
      for (const [email, role, target, accepting] of MEMBERS) {
        const id = idOf.get(email) as number | undefined;
        if (id !== undefined) addMember(db, practiceId, id, role, { caseloadTarget: target, accepting, at: ago(300) });
      }
      const intake = db.prepare(
        `INSERT INTO practice_intakes (practice_id, prospect_name, prospect_contact, presenting_concern, insurance, created_at)
         VALUES (?, ?, ?, ?, ?, ?)`,
      );
      INTAKES.forEach(([name, contact, concern, insurance, days], index) =>
        intake.run(practiceId, name, contact, concern, insurance, ago(days, index + 2)),
      );
      const associate = idOf.get(`associate@${DEMO}`) as number | undefined;
      if (associate !== undefined) {
        db.prepare(
          `INSERT INTO practice_intakes (practice_id, prospect_name, prospect_contact, presenting_concern, insurance, status,
             assigned_to, created_at) VALUES (?, 'Theo Grant', '(510) 555-0119', 'Grief after his father''s death', 'Kaiser', 'assigned', ?, ?)`,
        ).run(practiceId, associate, ago(6));
        // A second note of the associate, for another client, waits for the owner who supervises them.
        db.prepare(
          `UPDATE patient_sessions SET cosign_status = 'pending', cosigner_id = ?
           WHERE id = (SELECT s.id FROM patient_sessions s JOIN patients p ON p.id = s.patient_id
                       WHERE p.therapist_id = ? AND s.signed_at IS NOT NULL AND s.cosign_status = 'none'
                         AND s.patient_id NOT IN (SELECT patient_id FROM patient_sessions WHERE cosign_status = 'pending')
                       ORDER BY s.session_date DESC, s.id DESC LIMIT 1)`,
        ).run(owner, associate);
      }
      const action = db.prepare(
        `INSERT INTO practice_ops_actions (practice_id, category, action_type, title, summary, payload, status, created_at)
         VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
      );
      ACTIONS.forEach(([category, type, title, summary, payload, status], index) =>
        action.run(practiceId, category, type, title, summary, JSON.stringify(payload), status, ago(index, 1)),
      );
      const event = db.prepare(
        `INSERT INTO practice_activity (practice_id, actor_id, event_type, message, status, created_at) VALUES (?, ?, ?, ?, ?, ?)`,
      );
      const staffId = idOf.get(`staff@${DEMO}`) as number | undefined;
      for (const [actor, type, message, status, days] of [
        [owner, 'admin_access_changed', 'Admin access policy updated.', 'ok', 30],
        [staffId ?? null, 'seat_joined', `staff@${DEMO} joined as admin.`, 'ok', 29],
        [owner, 'intake_assigned', 'Intake assigned to Amir Haddad.', 'ok', 6],
        [staffId ?? null, 'appointment_booked', 'Appointment booked for a new client of Amir Haddad.', 'ok', 5],
        [owner, 'seat_invited', 'Invited jordan.lee@example.test as clinician.', 'ok', 2],
      ] as const) {
        event.run(practiceId, actor, type, message, status, ago(days, 3));
      }
    },
  },
];
