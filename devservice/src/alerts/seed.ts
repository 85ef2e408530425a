import type { Db } from '../db.js';
import { DEMO_CLINICIANS, DEMO_DOMAIN } from '../auth/seed.js';
import type { Seeder } from '../seed.js';

interface DemoAlert {
  type: string;
  title: string;
  description: string;
  severity?: string;
  /** A chart of the clinician's demo caseload, by id. */
  patient?: number;
  metric?: string;
  minutesAgo: number;
  read?: boolean;
}

/** One of each kind of destination: charts, the caseload, the desk, billing and the assistant. */
const LICENSED_ALERTS: DemoAlert[] = [
  {
    type: 'RISK_REVIEW_DUE',
    title: 'Risk review due',
    description: 'Last safety review was 30 days ago.',
    severity: 'WARNING',
    patient: 1,
    minutesAgo: 12,
  },
  {
    type: 'OVERDUE_ASSESSMENT',
    title: 'PHQ-9 overdue',
    description: 'No PHQ-9 in the last 5 weeks.',
    patient: 2,
    minutesAgo: 45,
  },
  {
    type: 'CLIENT_LATE_CANCEL',
    title: 'Late cancellation',
    description: 'Cancelled 3 hours before the session.',
    patient: 3,
    metric: '42',
    minutesAgo: 90,
  },
  {
    type: 'TREATMENT_PLAN_REVIEW_DUE',
    title: 'Treatment plan review due',
    description: 'The 90-day review is due this week.',
    patient: 4,
    minutesAgo: 180,
  },
  {
    type: 'CLIENT_MESSAGE_RISK',
    title: 'Message needs attention',
    description: 'A portal message mentions feeling unsafe.',
    severity: 'CRITICAL',
    patient: 5,
    minutesAgo: 240,
  },
  {
    type: 'GOAL_FINDING',
    title: 'Unsigned note from last week',
    description: 'Sign the draft note so the record is complete.',
    patient: 6,
    minutesAgo: 600,
    read: true,
  },
  {
    type: 'INTAKE_INQUIRY',
    title: 'New care request',
    description: 'A prospective client asked for a Tuesday evening slot.',
    metric: '7',
    minutesAgo: 30,
  },
  {
    type: 'CLIENT_PAYMENT_FAILED',
    title: 'Payment failed',
    description: 'A card payment was declined.',
    severity: 'WARNING',
    minutesAgo: 1440,
  },
  {
    type: 'WORKFLOW_COMPLETE',
    title: 'Workflow finished',
    description: 'Intake packet reminders were sent.',
    minutesAgo: 2880,
    read: true,
  },
];

const OTHER_ALERTS: Record<string, DemoAlert[]> = {
  associate: [
    {
      type: 'COSIGN_RETURNED',
      title: 'Note returned by your supervisor',
      description: 'Add the risk assessment to the plan section.',
      minutesAgo: 20,
    },
    {
      type: 'ASSISTANT_PROPOSAL',
      title: 'Follow-up draft ready',
      description: 'Nuvo drafted a re-engagement message.',
      metric: '3',
      minutesAgo: 300,
    },
  ],
  trainee: [
    { type: 'GOAL_FINDING', title: 'Hours log behind', description: 'Log last week’s direct hours.', minutesAgo: 60 },
  ],
  owner: [
    {
      type: 'COSIGN_PENDING',
      title: 'Notes waiting for co-signature',
      description: 'Two associate notes need your review.',
      minutesAgo: 15,
    },
    {
      type: 'PRACTICE_INTAKE_OVERFLOW',
      title: 'Intake queue is full',
      description: 'Four requests have waited more than two days.',
      minutesAgo: 400,
    },
  ],
  staff: [
    {
      type: 'INTAKE_LEAD',
      title: 'New lead',
      description: 'A caller left details for a first appointment.',
      minutesAgo: 25,
    },
  ],
};

function clientName(db: Db, therapistId: number, patientId: number): string | null {
  try {
    return (
      (db
        .prepare('SELECT display_name FROM patients WHERE id = ? AND therapist_id = ?')
        .pluck()
        .get(patientId, therapistId) as string | undefined) ?? null
    );
  } catch {
    // The caseload lives in another area's table; without it the alert names no client.
    return null;
  }
}

/** The header bell holds alerts of several kinds. */
export const alertsSeeder: Seeder = {
  name: 'alerts',
  // Seeded together with the legal acceptances before the two areas were split.
  formerly: ['workspace'],
  run(db: Db) {
    const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
    const insert = db.prepare(
      `INSERT INTO patient_alerts (therapist_id, patient_id, client_name, alert_type, severity, title, description, metric_value, read_at, created_at)
       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    );
    const now = Date.now();
    for (const clinician of DEMO_CLINICIANS) {
      const therapistId = idOf.get(clinician.email) as number | undefined;
      if (therapistId === undefined) continue;
      const label = clinician.email.split('@')[0] ?? '';
      const alerts = clinician.email === `licensed@${DEMO_DOMAIN}` ? LICENSED_ALERTS : (OTHER_ALERTS[label] ?? []);
      for (const alert of alerts) {
        const at = new Date(now - alert.minutesAgo * 60_000).toISOString();
        insert.run(
          therapistId,
          alert.patient ?? null,
          alert.patient ? clientName(db, therapistId, alert.patient) : null,
          alert.type,
          alert.severity ?? 'INFO',
          alert.title,
          alert.description,
          alert.metric ?? null,
          alert.read ? at : null,
          at,
        );
      }
    }
  },
};
