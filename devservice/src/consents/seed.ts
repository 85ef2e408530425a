import { DEMO_CLIENT_EMAIL, DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import { storeDocument } from '../documents/store.js';
import type { Seeder } from '../seed.js';
import { contentOf } from './signatures.js';
import { sha256Hex } from '../shared/signatures.js';
import { templateByKey } from './templates.js';

const stamp = (daysAgo: number) => new Date(Date.now() - daysAgo * 86_400_000).toISOString();

/** A one-page PDF of a few lines, written out by hand so seeding needs nothing asynchronous. */
export function tinyPdf(lines: string[]): Buffer {
  const escape = (s: string) => s.replace(/[^\x20-\x7e]/g, '?').replace(/([\\()])/g, '\\$1');
  const stream = `BT /F1 12 Tf 56 736 Td 16 TL ${lines.map((l) => `(${escape(l)}) '`).join(' ')} ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const offsets: number[] = [];
  objects.forEach((body, index) => {
    offsets.push(out.length);
    out += `${index + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  out += offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('');
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

function signedRequest(
  db: Db,
  patientId: number,
  packetId: number | null,
  key: string,
  signer: string,
  daysAgo: number,
) {
  const template = templateByKey(key);
  if (!template) return;
  const sha = sha256Hex(contentOf({ pdf: null, title: template.title, body_text: template.body }));
  db.prepare(
    `INSERT INTO signature_requests (patient_id, packet_id, title, doc_kind, template_key, body_text, document_sha256, status,
       sent_at, viewed_at, signed_at, signer_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
  ).run(
    patientId,
    packetId,
    template.title,
    key,
    key,
    template.body,
    sha,
    signer ? 'signed' : 'sent',
    stamp(daysAgo + 2),
    signer ? stamp(daysAgo) : null,
    signer ? stamp(daysAgo) : null,
    signer || null,
    stamp(daysAgo + 2),
  );
}

/**
 * The demo portal client's consents (an intake packet signed, telehealth consent waiting), an
 * intake questionnaire answered and a policy form still open, and a few documents on charts.
 */
export const consentsDemoSeeder: Seeder = {
  name: 'chart-consents',
  run(db: Db) {
    const casey = db
      .prepare(
        `SELECT c.patient_id FROM client_portal_charts c JOIN client_accounts a ON a.id = c.account_id
          WHERE a.email = ? AND c.is_home = 1`,
      )
      .pluck()
      .get(DEMO_CLIENT_EMAIL) as number | undefined;
    const therapistId = db
      .prepare('SELECT id FROM therapists WHERE email = ?')
      .pluck()
      .get(`licensed@${DEMO_DOMAIN}`) as number | undefined;
    if (casey === undefined || therapistId === undefined) return;

    const packet = Number(
      db
        .prepare('INSERT INTO signature_packets (patient_id, title, created_at) VALUES (?, ?, ?)')
        .run(casey, 'Intake consent packet', stamp(100)).lastInsertRowid,
    );
    for (const key of ['informed_consent', 'npp', 'roi']) signedRequest(db, casey, packet, key, 'Casey Client', 98);
    signedRequest(db, casey, null, 'telehealth_consent', '', 3);
    db.prepare(
      'INSERT INTO chart_consent_state (patient_id, ai_consent, ai_recorded_at, policy_reviewed, policy_reviewed_at) VALUES (?, 1, ?, 1, ?)',
    ).run(casey, stamp(98), stamp(98));
    db.prepare(
      `INSERT INTO chart_forms (patient_id, title, form_type, intro, fields_json, parties_json, responses_json, status,
         assigned_to_client, submitted_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)`,
    ).run(
      casey,
      'Cancellation policy acknowledgement',
      'consent',
      '',
      JSON.stringify([
        {
          id: 'p1',
          label: 'Sessions cancelled with less than 24 hours notice are charged the full fee.',
          type: 'statement',
          required: false,
        },
        {
          id: 'p2',
          label: 'I have read and understand the cancellation policy',
          type: 'checkbox',
          required: true,
          options: ['I agree'],
        },
      ]),
      JSON.stringify(['client']),
      null,
      'open',
      null,
      stamp(4),
    );

    const charts = db
      .prepare(
        "SELECT id FROM patients WHERE therapist_id = ? AND json_extract(fields, '$.client_type') = 'individual' ORDER BY id LIMIT 3",
      )
      .pluck()
      .all(therapistId) as number[];
    const [first, second] = charts;
    const doc = (patientId: number, kind: string, label: string, name: string, lines: string[], daysAgo: number) =>
      storeDocument(db, patientId, {
        kind,
        label,
        originalName: name,
        bytes: tinyPdf(lines),
        createdAt: stamp(daysAgo),
      });
    doc(
      casey,
      'insurance_card',
      'Insurance card (front)',
      'insurance-card.pdf',
      ['Blue Harbor Health PPO', 'Member ID: BHX 4471 2290', 'Group: 88213'],
      100,
    );
    doc(
      casey,
      'intake_source',
      'Referral letter',
      'referral.pdf',
      ['Reason for referral: low mood and poor sleep since spring.', 'Medications: sertraline 50 mg daily.'],
      101,
    );
    if (first !== undefined) {
      doc(
        first,
        'external_record',
        'Discharge summary, Bayview Hospital',
        'bayview-discharge.pdf',
        ['Admitted for 4 days for depression with passive SI.', 'Discharged to outpatient care.'],
        45,
      );
      doc(
        first,
        'roi',
        'ROI - Dr. Anand',
        'roi-anand.pdf',
        ['Authorization to exchange information with Dr. Priya Anand.'],
        355,
      );
    }
    if (second !== undefined)
      doc(second, 'correspondence', 'Letter from PCP', 'pcp-letter.pdf', ['Thank you for seeing our patient.'], 30);
  },
};
