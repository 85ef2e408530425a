import { DEMO_CLINICIANS } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { addEvent, createProposal, type NewProposal } from './store.js';

type Plan = (
  names: string[],
) => NewProposal & { hoursAgo: number; ended?: { status: 'done' | 'declined'; result?: string } };

/** What the assistant would plausibly have waiting for a licensed clinician: a mix of kinds and outcomes. */
const LICENSED: readonly Plan[] = [
  (n) => ({
    hoursAgo: 2,
    kind: 'overdue_assessment',
    title: `Send ${n[0]} a PHQ-9 and GAD-7 before Thursday`,
    summary: `Last scored 6 weeks ago. Measurement every 4 weeks is the plan for ${n[0]}.`,
    recommendation: `Send both questionnaires through the portal so scores are in before the next session.`,
    actions: [
      { type: 'send_assessment', label: 'Send PHQ-9 through the portal' },
      { type: 'send_assessment', label: 'Send GAD-7 through the portal' },
    ],
  }),
  (n) => ({
    hoursAgo: 5,
    kind: 'treatment_plan_review_due',
    title: `${n[1]}'s treatment plan is due for its 90-day review`,
    summary:
      'The plan was written 94 days ago. Two goals have progress notes; one has not been mentioned in 5 sessions.',
    recommendation: 'Draft a review with progress per goal for you to edit in the next session.',
    actions: [{ type: 'draft_plan_review', label: 'Draft the plan review' }],
  }),
  (n) => ({
    hoursAgo: 20,
    kind: 'lapsed_client_reengagement',
    title: `${n[2]} has not been seen in 5 weeks`,
    summary: `No appointment since early last month and none booked. ${n[2]} cancelled the last two sessions.`,
    recommendation: 'A short, low-pressure check-in with a link to book.',
    actions: [{ type: 'send_message', label: `Message ${n[2]} a check-in` }],
  }),
  (n) => ({
    hoursAgo: 30,
    kind: 'unsigned_notes_aging',
    title: 'Two notes from last week are still unsigned',
    summary: `Sessions with ${n[3]} and ${n[0]} have drafts older than 5 days.`,
    recommendation: 'Open both drafts and sign them today.',
    actions: [{ type: 'open_unsigned', label: 'Open the unsigned notes' }],
  }),
  (n) => ({
    hoursAgo: 52,
    kind: 'waitlist_fill',
    title: 'Fill the Tuesday 3:00 pm opening',
    summary: `${n[4]} on the waitlist prefers Tuesday afternoons.`,
    recommendation: `Hold the slot for ${n[4]}.`,
    actions: [{ type: 'hold_slot', label: `Hold Tuesday 3:00 pm for ${n[4]}` }],
    ended: { status: 'done', result: `Slot held for ${n[4]}. Confirm with them from the waitlist.` },
  }),
  (_n) => ({
    hoursAgo: 75,
    kind: 'intake_match',
    title: 'New inquiry looks like a fit for couples work',
    summary: 'A couple asked about evening sessions for communication and conflict.',
    recommendation: 'Offer a 15-minute consultation call.',
    actions: [{ type: 'send_message', label: 'Offer a consultation call' }],
    ended: { status: 'declined' },
  }),
];

const ASSOCIATE: readonly Plan[] = [
  (n) => ({
    hoursAgo: 3,
    kind: 'supervision_prep',
    title: 'Prepare for Thursday supervision',
    summary: `Three cases to bring: ${n[0]} (new risk screen), ${n[1]} (stalled progress) and ${n[2]} (termination planning).`,
    recommendation: 'Build a one-page agenda with a question per case.',
    actions: [{ type: 'draft_agenda', label: 'Draft the supervision agenda' }],
  }),
  (n) => ({
    hoursAgo: 9,
    kind: 'hours_gap',
    title: 'Log last week’s direct hours',
    summary: `Four sessions last week are not in your hours log yet, including ${n[1]} on Monday.`,
    recommendation: 'Add the four sessions as direct clinical hours.',
    actions: [{ type: 'log_hours', label: 'Add 4 sessions to the hours log' }],
  }),
  (n) => ({
    hoursAgo: 26,
    kind: 'overdue_assessment',
    title: `${n[3]} is due for a PCL-5`,
    summary: 'Trauma-focused work began 5 weeks ago; the baseline was the only score.',
    recommendation: 'Send the PCL-5 through the portal before the next session.',
    actions: [{ type: 'send_assessment', label: 'Send PCL-5 through the portal' }],
  }),
  (n) => ({
    hoursAgo: 80,
    kind: 'lapsed_client_reengagement',
    title: `${n[4]} has not booked since the last session`,
    summary: 'Three weeks without an appointment.',
    recommendation: 'A brief check-in message.',
    actions: [{ type: 'send_message', label: `Message ${n[4]} a check-in` }],
    ended: { status: 'declined' },
  }),
];

export const seeders: readonly Seeder[] = [
  {
    name: 'assistant proposals',
    run(db: Db) {
      const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
      const names = db
        .prepare(
          `SELECT json_extract(fields, '$.display_name') FROM patients
           WHERE therapist_id = ? AND status = 'active' AND is_sample = 0 AND json_extract(fields, '$.display_name') IS NOT NULL
           ORDER BY id DESC LIMIT 5`,
        )
        .pluck();
      const finish = db.prepare(
        'UPDATE assistant_proposals SET status = ?, result_md = ?, updated_at = ? WHERE id = ?',
      );
      for (const clinician of DEMO_CLINICIANS) {
        const plans =
          clinician.credential_type === 'licensed'
            ? LICENSED
            : clinician.credential_type === 'associate'
              ? ASSOCIATE
              : [];
        const id = idOf.get(clinician.email) as number | undefined;
        if (id === undefined || clinician.account_type === 'staff' || !plans.length) continue;
        const clients = names.all(id) as string[];
        if (clients.length < 5) continue;
        for (const plan of plans) {
          const { hoursAgo, ended, ...proposal } = plan(clients);
          const at = new Date(Date.now() - hoursAgo * 3_600_000).toISOString();
          const pid = createProposal(db, id, { ...proposal, createdAt: at });
          if (!ended) continue;
          const later = new Date(Date.parse(at) + 40 * 60_000).toISOString();
          finish.run(ended.status, ended.result ?? null, later, pid);
          if (ended.status === 'declined') addEvent(db, pid, 'declined', 'Declined.', later);
          else {
            addEvent(db, pid, 'accepted', 'Accepted.', later);
            addEvent(db, pid, 'done', 'Finished.', later);
          }
        }
      }
    },
  },
];
