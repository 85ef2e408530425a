import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import type { PatientRecord } from '../patients/store.js';
import { listContacts } from '../records/contacts.js';
import type { RequestRow } from './signatures.js';
import { SIGNATURE_TEMPLATES } from './templates.js';

/** The consents every chart should hold; the others are asked for only where they apply. */
export const CORE_CONSENTS = ['informed_consent', 'npp', 'telehealth_consent', 'recording_consent'];

interface ConsentState {
  ai_consent: number;
  ai_declined: number;
  ai_recorded_at: string | null;
  policy_reviewed: number;
  policy_reviewed_at: string | null;
}

function consentState(db: Db, patientId: number): ConsentState {
  return (
    (db.prepare('SELECT * FROM chart_consent_state WHERE patient_id = ?').get(patientId) as
      ConsentState | undefined) ?? {
      ai_consent: 0,
      ai_declined: 0,
      ai_recorded_at: null,
      policy_reviewed: 0,
      policy_reviewed_at: null,
    }
  );
}

/** Each consent's standing from its newest request that was not voided: signed, sent, or missing. */
export function consentClarity(db: Db, patientId: number): Fields {
  const rows = db
    .prepare(
      "SELECT * FROM signature_requests WHERE patient_id = ? AND template_key IS NOT NULL AND status <> 'voided' ORDER BY id DESC",
    )
    .all(patientId) as RequestRow[];
  const items = CORE_CONSENTS.map((key) => {
    const newest = rows.find((row) => row.template_key === key);
    const status =
      newest?.status === 'signed'
        ? 'signed'
        : newest?.status === 'sent' || newest?.status === 'viewed'
          ? 'sent'
          : 'missing';
    return {
      key,
      label: SIGNATURE_TEMPLATES.find((t) => t.key === key)?.title ?? key,
      status,
      signed_at: status === 'signed' ? newest?.signed_at : null,
      request_id: newest?.id ?? null,
    };
  });
  const state = consentState(db, patientId);
  return {
    items,
    missing_keys: items.filter((item) => item.status === 'missing').map((item) => item.key),
    ai_consent: {
      consent: state.ai_consent === 1,
      declined: state.ai_declined === 1,
      recorded_at: state.ai_recorded_at,
    },
    // Neither given nor declined: unknown, so the assistant waits rather than assuming consent.
    ai_paused: state.ai_consent !== 1,
    cancellation_policy_reviewed: state.policy_reviewed === 1,
    cancellation_policy_reviewed_at: state.policy_reviewed_at,
  };
}

export function recordAiConsent(db: Db, patientId: number, body: Fields): Fields {
  const consent = body.consent === true;
  const declined = !consent && body.declined === true;
  db.prepare(
    `INSERT INTO chart_consent_state (patient_id, ai_consent, ai_declined, ai_recorded_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (patient_id) DO UPDATE SET ai_consent = excluded.ai_consent, ai_declined = excluded.ai_declined,
       ai_recorded_at = excluded.ai_recorded_at`,
  ).run(patientId, consent ? 1 : 0, declined ? 1 : 0, consent || declined ? new Date().toISOString() : null);
  return consentClarity(db, patientId);
}

export function recordPolicyReview(db: Db, patientId: number, reviewed: boolean): Fields {
  db.prepare(
    `INSERT INTO chart_consent_state (patient_id, policy_reviewed, policy_reviewed_at) VALUES (?, ?, ?)
     ON CONFLICT (patient_id) DO UPDATE SET policy_reviewed = excluded.policy_reviewed,
       policy_reviewed_at = excluded.policy_reviewed_at`,
  ).run(patientId, reviewed ? 1 : 0, reviewed ? new Date().toISOString() : null);
  return consentClarity(db, patientId);
}

const filled = (record: PatientRecord, key: string) =>
  typeof record[key] === 'string' && String(record[key]).trim() !== '';

/** What an intake needs before the first session, read from the chart as it stands. */
export function intakeChecklist(db: Db, record: PatientRecord, today: string): Fields {
  const clarity = consentClarity(db, record.id);
  const consents = clarity.items as { key: string; status: string }[];
  const contacts = listContacts(db, record.id, today);
  const items = [
    {
      key: 'demographics',
      label: 'Date of birth',
      hint: 'Edit details to add it.',
      done: filled(record, 'date_of_birth'),
    },
    {
      key: 'contact',
      label: 'Phone or email',
      hint: 'How to reach the client.',
      done: filled(record, 'phone') || filled(record, 'email'),
    },
    {
      key: 'emergency_contact',
      label: 'Emergency contact',
      hint: 'Add one under Contacts & ROI.',
      done: contacts.some((c) => c.contact_type === 'emergency' || c.contact_type === 'guardian'),
    },
    {
      key: 'presenting',
      label: 'Presenting concerns',
      hint: 'Edit details to add them.',
      done: filled(record, 'presenting_concerns'),
    },
    {
      key: 'informed_consent',
      label: 'Informed consent signed',
      hint: 'Send the intake packet.',
      done: consents.some((c) => c.key === 'informed_consent' && c.status === 'signed'),
    },
    {
      key: 'npp',
      label: 'Privacy notice acknowledged',
      hint: 'Part of the intake packet.',
      done: consents.some((c) => c.key === 'npp' && c.status === 'signed'),
    },
  ];
  const done = items.filter((item) => item.done).length;
  return { items, total: items.length, done, complete: done === items.length };
}
