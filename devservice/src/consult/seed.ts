import { DEMO_CLINICIANS } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';

interface Demo {
  daysAgo: number;
  client: boolean;
  legacy?: boolean;
  title: string;
  turns: [string, string][];
}

/** A few consults a licensed clinician would plausibly have kept: one about a client, one general, one older. */
const CONSULTS: readonly Demo[] = [
  {
    daysAgo: 1,
    client: true,
    title: 'Panic and avoidance',
    turns: [
      [
        'My client avoids the bus since a panic attack there. How would you sequence exposure?',
        'Start with a shared fear hierarchy: standing at the stop, riding one stop with a support person, then alone at a quiet hour. Pair interoceptive work (brief breath holds, spinning) with psychoeducation on the panic cycle first, so the client has a model for the spikes.\n\nNext session: explore which step on the hierarchy feels like a 40 out of 100?',
      ],
    ],
  },
  {
    daysAgo: 6,
    client: false,
    title: 'Documenting a refusal of a higher level of care',
    turns: [
      [
        "How do I document a client's refusal of a higher level of care?",
        "Record the recommendation and why you made it, what alternatives you discussed, the client's stated reasons, their capacity to decide, the safety plan you agreed on, and when you will revisit it. Quote the client briefly where it matters.",
      ],
    ],
  },
  {
    daysAgo: 40,
    client: false,
    legacy: true,
    title: 'Termination planning',
    turns: [
      [
        'What should a planned termination cover?',
        'Review progress against the goals, name what the client will keep practising, plan for setbacks, and agree on how to come back if needed.',
      ],
    ],
  },
];

export const consultSeeder: Seeder = {
  name: 'consult conversations',
  run(db: Db) {
    const email = DEMO_CLINICIANS.find((c) => c.credential_type === 'licensed')?.email;
    const therapistId = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck().get(email) as
      number | undefined;
    if (!therapistId) return;
    const clientId = db
      .prepare(
        "SELECT id FROM patients WHERE therapist_id = ? AND status = 'active' AND is_sample = 0 ORDER BY id LIMIT 1",
      )
      .pluck()
      .get(therapistId) as number | undefined;
    const insert = db.prepare(
      'INSERT INTO consult_conversations (therapist_id, title, context_type, context_id, legacy, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)',
    );
    const message = db.prepare(
      'INSERT INTO consult_messages (conversation_id, role, content, created_at) VALUES (?, ?, ?, ?)',
    );
    for (const consult of CONSULTS) {
      const at = new Date(Date.now() - consult.daysAgo * 86_400_000).toISOString();
      const patient = consult.client && clientId ? clientId : null;
      const id = insert.run(
        therapistId,
        consult.title,
        patient ? 'patient' : 'general',
        patient,
        consult.legacy ? 1 : 0,
        at,
        at,
      ).lastInsertRowid;
      for (const [question, reply] of consult.turns) {
        message.run(id, 'user', question, at);
        message.run(id, 'assistant', reply, at);
      }
    }
  },
};
