import { DEMO_CLINICIANS } from '../auth/seed.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { addLogEntry, ensureDefaultRules, type LogEntry } from './store.js';

type Status = NonNullable<LogEntry['status']>;

/** Drafts as the assistant writes them: short, warm, no clinical detail in a message to a client. */
const DRAFTS: Record<string, (first: string, clinician: string) => string> = {
  appointment_reminder: (first, clinician) =>
    `Hi ${first}, a reminder of our session tomorrow at the usual time. If you need to reschedule, reply here and we will find another slot. – ${clinician}`,
  missed_session_checkin: (first, clinician) =>
    `Hi ${first}, I missed you at our session today and wanted to check in. If you would like to find another time this week, just reply. – ${clinician}`,
  assessment_overdue: (first, clinician) =>
    `Hi ${first}, when you have five minutes before our next session, please fill in the short questionnaire in your portal. It helps us see what is changing. – ${clinician}`,
  stalled_case: (first, clinician) =>
    `Hi ${first}, it has been a few weeks since we last met. I would be glad to pick things up again whenever you are ready. – ${clinician}`,
};

/** Type, status and how many hours ago, newest first: some waiting, some sent, some dismissed. */
const PLAN: readonly [string, Status, number][] = [
  ['missed_session_checkin', 'pending_approval', 3],
  ['assessment_overdue', 'pending_approval', 20],
  ['appointment_reminder', 'pending_approval', 26],
  ['appointment_reminder', 'sent', 49],
  ['assessment_overdue', 'sent', 74],
  ['missed_session_checkin', 'cancelled', 98],
  ['appointment_reminder', 'sent', 121],
  ['stalled_case', 'cancelled', 190],
  ['appointment_reminder', 'sent', 260],
];

const SHARE: Record<string, number> = { licensed: PLAN.length, associate: 6, trainee: 4 };

export const seeders: readonly Seeder[] = [
  {
    name: 'outreach drafts',
    run(db: Db) {
      const idOf = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck();
      const clients = db.prepare(
        `SELECT id, json_extract(fields, '$.first_name') AS first, json_extract(fields, '$.display_name') AS display_name FROM patients
         WHERE therapist_id = ? AND status = 'active' AND is_sample = 0
           AND json_extract(fields, '$.client_type') = 'individual' AND json_extract(fields, '$.first_name') IS NOT NULL
         ORDER BY id LIMIT ?`,
      );
      for (const clinician of DEMO_CLINICIANS) {
        const id = idOf.get(clinician.email) as number | undefined;
        if (id === undefined || clinician.account_type === 'staff') continue;
        ensureDefaultRules(db, id);
        const count = SHARE[clinician.credential_type] ?? 3;
        const rows = clients.all(id, count) as { id: number; first: string; display_name: string }[];
        rows.forEach((client, index) => {
          const [type, status, hoursAgo] = PLAN[index]!;
          addLogEntry(db, id, {
            patientId: client.id,
            patientName: client.display_name,
            type,
            body: DRAFTS[type]!(client.first, clinician.first),
            status,
            createdAt: new Date(Date.now() - hoursAgo * 3_600_000).toISOString(),
          });
        });
      }
    },
  },
];
