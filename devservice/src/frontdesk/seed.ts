import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';
import { speak } from '../standins/telephony/index.js';
import { lineOf } from './calls.js';
import { addInquiry } from './inquiries.js';

const DEMO = 'demo.nuvo.test';
const HOUR_MS = 3_600_000;

type Seeded = readonly [
  email: string,
  name: string,
  contact: string,
  message: string,
  status: string,
  hoursAgo: number,
  state: string | null,
];

/** A week of a practice's front door: web requests, a crisis one, a parent, someone out of state. */
const INQUIRIES: readonly Seeded[] = [
  [
    `owner@${DEMO}`,
    'Nadia Petrov',
    'nadia.p@example.test · (510) 555-0171',
    'Looking for weekday morning sessions for anxiety that started after a layoff. Do you take Cigna?',
    'new',
    3,
    'CA',
  ],
  [
    `owner@${DEMO}`,
    'Ben Okafor',
    '(510) 555-0163',
    'Requested a consultation call through the booking page.',
    'new',
    20,
    'CA',
  ],
  [
    `owner@${DEMO}`,
    'Hannah Lindqvist',
    'hannah.l@example.test',
    'Moving to Portland next month and hoping to keep therapy going by telehealth after the move.',
    'new',
    28,
    'OR',
  ],
  [
    `owner@${DEMO}`,
    'Eli Brooks',
    'eli.brooks@example.test · (415) 555-0148',
    'I have been feeling hopeless since the breakup and some nights I think about suicide. I need to talk to someone soon.',
    'new',
    1,
    'CA',
  ],
  [
    `associate@${DEMO}`,
    'Lucia Romero',
    'lucia.romero@example.test',
    'Hoping to start family sessions with my son; Spanish preferred.',
    'new',
    30,
    'CA',
  ],
  [`licensed@${DEMO}`, 'Grace Kim', '(415) 555-0110', 'Asked about a sliding scale.', 'contacted', 72, 'CA'],
  [
    `licensed@${DEMO}`,
    'Ravi Menon',
    'ravi.menon@example.test',
    'Booked a first session for next Tuesday.',
    'accepted',
    120,
    'CA',
  ],
  [
    `licensed@${DEMO}`,
    'Dmitri Volkov',
    'dmitri.v@example.test',
    'Looking for couples counseling on Saturdays only.',
    'declined',
    160,
    'CA',
  ],
  [
    `trainee@${DEMO}`,
    'Ana Sousa',
    'ana.sousa@example.test',
    'Asked whether the clinic offers low-fee sessions.',
    'new',
    9,
    'CA',
  ],
];

/** Calls on the owner's line: a voicemail with its recording, a short hang-up, an outbound reminder. */
const VOICEMAIL =
  'Hi, this is Marcus Webb. I am looking for a therapist for my teenage daughter, she has been having panic attacks at school. Please call me back at five one zero, five five five, zero one nine two. Thank you.';

/** Compliance dates as a licensed clinician keeps them, relative to their own today. */
const COMPLIANCE: readonly [category: string, label: string, inDays: number | null, cadence: number | null][] = [
  ['license_renewal', 'LCSW license renewal (California)', 24, 730],
  ['ce_hours', '36 CE hours, including 6 in law and ethics', 24, 730],
  ['malpractice', 'Malpractice insurance renewal', -3, 365],
  ['caqh_attest', 'CAQH re-attestation', null, 120],
  ['sra_annual', 'Annual Security Risk Assessment', 140, 365],
  ['npp_review', 'Notice of Privacy Practices review', 0, 365],
];

/** Threads of a clinician's secure messages: a worrying one, a practical one, one already answered. */
const THREADS: readonly (readonly [sender: 'client' | 'therapist', text: string, hoursAgo: number, read: boolean])[][] =
  [
    [
      ['therapist', 'Checking in after Tuesday. How did the breathing practice go this week?', 50, true],
      ['client', 'Honestly not great. I have been feeling hopeless since the weekend and I am not sleeping.', 4, false],
      ['client', 'I am safe, but I wanted you to know before Thursday.', 3.5, false],
    ],
    [['client', 'Could we move next week to the afternoon? My new shift starts at 8.', 20, false]],
    [
      ['client', 'Thank you for the worksheet, I filled in the first page.', 70, true],
      ['therapist', 'Great, bring it on Thursday and we will go through it together.', 68, true],
    ],
  ];

function seedInbox(db: Db, therapistId: number, now: number): void {
  const patients = db
    .prepare("SELECT id FROM patients WHERE therapist_id = ? AND status = 'active' ORDER BY id LIMIT 3")
    .pluck()
    .all(therapistId) as number[];
  const insert = db.prepare(
    `INSERT INTO portal_messages (patient_id, sender_type, content, therapist_viewed_at, client_viewed_at, created_at)
     VALUES (?, ?, ?, ?, ?, ?)`,
  );
  THREADS.forEach((thread, index) => {
    const patient = patients[index];
    if (patient === undefined) return;
    for (const [sender, text, hours, read] of thread) {
      const at = new Date(now - hours * HOUR_MS).toISOString();
      insert.run(
        patient,
        sender,
        text,
        read || sender === 'therapist' ? at : null,
        sender === 'therapist' ? at : null,
        at,
      );
    }
  });
  // A client asks to cancel an appointment that is still ahead.
  const ahead = db
    .prepare(
      `SELECT id, patient_id FROM appointments WHERE therapist_id = ? AND patient_id IS NOT NULL AND status = 'scheduled'
         AND scheduled_start > ? ORDER BY scheduled_start LIMIT 1`,
    )
    .get(therapistId, new Date(now).toISOString()) as { id: number; patient_id: number } | undefined;
  if (ahead) {
    db.prepare(
      `INSERT INTO portal_appointment_requests (patient_id, appointment_id, request_type, message, created_at)
       VALUES (?, ?, 'cancel', 'My daughter has a school event that afternoon, sorry for the short notice.', ?)`,
    ).run(ahead.patient_id, ahead.id, new Date(now - 6 * HOUR_MS).toISOString());
  }
}

export const seeders: readonly Seeder[] = [
  {
    name: 'frontdesk',
    run(db: Db) {
      const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
      const now = Date.now();
      const setStatus = db.prepare('UPDATE front_desk_inquiries SET status = ? WHERE id = ?');
      for (const [email, name, contact, message, status, hours, state] of INQUIRIES) {
        const therapistId = idOf.get(email) as number | undefined;
        if (therapistId === undefined) continue;
        const id = addInquiry(db, {
          therapistId,
          name,
          contact,
          message,
          state,
          at: new Date(now - hours * HOUR_MS).toISOString(),
        });
        if (status !== 'new') {
          setStatus.run(status, id);
          db.prepare("UPDATE practice_intakes SET status = 'closed' WHERE inquiry_id = ?").run(id);
        }
      }
      const owner = idOf.get(`owner@${DEMO}`) as number | undefined;
      if (owner !== undefined) {
        const insertCall = db.prepare(
          `INSERT INTO phone_calls (therapist_id, provider_call_id, direction, status, from_number, duration_seconds,
             started_at, crisis_flag, transcript_json, voicemail_transcript, recording, recording_type, outbound_purpose,
             outbound_goal, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)`,
        );
        const at = (hours: number) => new Date(now - hours * HOUR_MS).toISOString();
        const greeting = [
          {
            role: 'nuvo',
            text: 'Thanks for calling Harborview Counseling Collective. Please leave a message after the tone.',
            at: at(5),
          },
        ];
        const audio = speak(VOICEMAIL);
        const voicemailCall = Number(
          insertCall.run(
            owner,
            'CAdemo0000000000000000000000000001',
            'inbound',
            'completed',
            '+15105550192',
            audio ? Math.round((audio.length - 44) / 44_100) + 8 : 31,
            at(5),
            JSON.stringify(greeting),
            VOICEMAIL,
            audio,
            audio ? 'audio/wav' : null,
            null,
            null,
            at(5),
          ).lastInsertRowid,
        );
        const inquiry = addInquiry(db, {
          therapistId: owner,
          name: 'Marcus Webb',
          contact: '+1 (510) 555-0192',
          message: VOICEMAIL,
          source: 'phone',
          channel: 'phone',
          callId: voicemailCall,
          state: 'CA',
          at: at(5),
        });
        db.prepare('UPDATE phone_calls SET inquiry_id = ? WHERE id = ?').run(inquiry, voicemailCall);
        insertCall.run(
          owner,
          'CAdemo0000000000000000000000000002',
          'inbound',
          'no-answer',
          '+14155550133',
          0,
          at(26),
          '[]',
          null,
          null,
          null,
          null,
          null,
          at(26),
        );
        insertCall.run(
          owner,
          'CAdemo0000000000000000000000000003',
          'outbound',
          'completed',
          lineOf(owner),
          75,
          at(50),
          JSON.stringify([
            { role: 'nuvo', text: 'Hello, this is a reminder of your appointment tomorrow at 10 AM.', at: at(50) },
            { role: 'caller', text: 'Yes, I will be there, thank you.', at: at(50) },
          ]),
          null,
          null,
          null,
          'Appointment reminder',
          'Confirm tomorrow at 10 AM',
          at(50),
        );
      }
      if (owner !== undefined) seedInbox(db, owner, now);
      const item = db.prepare(
        `INSERT INTO compliance_items (therapist_id, category, label, due_date, cadence_days, lead_time_days, created_at)
         VALUES (?, ?, ?, ?, ?, 30, ?)`,
      );
      for (const email of [`owner@${DEMO}`, `licensed@${DEMO}`]) {
        const therapistId = idOf.get(email) as number | undefined;
        if (therapistId === undefined) continue;
        const today = clinicianToday(db, therapistId);
        for (const [category, label, inDays, cadence] of COMPLIANCE) {
          item.run(
            therapistId,
            category,
            label,
            inDays === null ? null : addDays(today, inDays),
            cadence,
            new Date(now).toISOString(),
          );
        }
      }
    },
  },
];
