import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import { getPatient, updatePatient } from '../patients/store.js';
import type { Seeder } from '../seed.js';
import { addDays, clinicianToday } from '../shared/clinicianDay.js';
import { createClaim, refreshStatus, submit } from './store.js';

/**
 * Insured clients of the licensed demo clinician and their claims: one paid in full, one paid
 * with a copay the client owes, one denied for a missing authorization, one accepted and waiting,
 * and a draft the checklist still faults.
 */
export function seedClaims(db: Db, therapistId: number): void {
  const today = clinicianToday(db, therapistId);
  const patients = db
    .prepare(
      `SELECT id FROM patients WHERE therapist_id = ? AND status = 'active' AND is_sample = 0
        AND json_extract(fields, '$.client_type') = 'individual' ORDER BY id DESC LIMIT 5`,
    )
    .pluck()
    .all(therapistId) as number[];
  const plans: [string, string, string][] = [
    ['Blue Valley Health', 'BVH01', 'BVH448812'],
    ['Sunpath Health Plan', 'SUNP1', 'SP2209931'],
    ['Meridian Mutual', 'MERID', 'MM7730152'],
    ['Blue Valley Health', 'BVH01', 'BVH501277'],
    ['Sunpath Health Plan', 'SUNP1', ''],
  ];
  patients.forEach((patientId, i) => {
    const [name, id, member] = plans[i]!;
    const patient = getPatient(db, therapistId, patientId);
    updatePatient(db, therapistId, patientId, {
      insurance_payer_name: name,
      insurance_payer_id: id,
      insurance_member_id: member,
      insurance_group_number: `G-${2200 + i}`,
      date_of_birth:
        typeof patient.date_of_birth === 'string' && patient.date_of_birth
          ? patient.date_of_birth
          : `19${80 + i}-0${i + 2}-1${i}`,
      icd10_codes: typeof patient.icd10_codes === 'string' && patient.icd10_codes ? patient.icd10_codes : 'F41.1',
    });
    const { claim } = createClaim(db, therapistId, {
      patient_id: patientId,
      lines: [
        { service_date: addDays(today, -30 + i), cpt_code: '90837', units: 1, charge_cents: 17500 },
        { service_date: addDays(today, -23 + i), cpt_code: '90834', units: 1, charge_cents: 15000 },
      ],
    });
    if (i === 4) return;
    submit(db, therapistId, claim.id as number, false);
    if (i < 3) refreshStatus(db, therapistId, claim.id as number);
  });
}

export const claimsSeeder: Seeder = {
  name: 'claims',
  run(db: Db) {
    const id = db.prepare('SELECT id FROM therapists WHERE email = ?').pluck().get(`licensed@${DEMO_DOMAIN}`) as
      number | undefined;
    if (id) seedClaims(db, id);
  },
};
