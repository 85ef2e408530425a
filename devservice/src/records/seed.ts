import { DEMO_DOMAIN } from '../auth/seed.js';
import type { Db } from '../db.js';
import { createPatient } from '../patients/store.js';
import { linkChart } from '../portal/charts.js';
import type { Seeder } from '../seed.js';
import { addDays, addYears, clinicianToday } from '../shared/clinicianDay.js';

const stamp = (daysAgo: number) => new Date(Date.now() - daysAgo * 86_400_000).toISOString();

/** A portal login that nobody can sign in with (no password), standing for a parent. */
function guardianAccount(db: Db, email: string, name: string): number {
  const result = db
    .prepare(
      "INSERT INTO client_accounts (email, password_hash, full_name, created_at) VALUES (?, 'no-password', ?, ?)",
    )
    .run(email, name, stamp(200));
  return Number(result.lastInsertRowid);
}

/**
 * What a real caseload carries beside its notes: flags on a few clients, releases (one ending
 * soon, one run out, one revoked), episodes, two partners' linked charts, a minor whose parent
 * reads the portal, and a client who has just turned 18 while a parent still has access.
 */
export const recordsDemoSeeder: Seeder = {
  name: 'chart-records',
  run(db: Db) {
    const therapistId = db
      .prepare('SELECT id FROM therapists WHERE email = ?')
      .pluck()
      .get(`licensed@${DEMO_DOMAIN}`) as number | undefined;
    if (therapistId === undefined) return;
    const today = clinicianToday(db, therapistId);
    const charts = db
      .prepare(
        "SELECT id FROM patients WHERE therapist_id = ? AND json_extract(fields, '$.client_type') = 'individual' ORDER BY id LIMIT 8",
      )
      .pluck()
      .all(therapistId) as number[];
    if (charts.length < 6) return;
    const [a, b, c, d, e, f] = charts as [number, number, number, number, number, number];

    const flag = db.prepare(
      'INSERT INTO chart_flags (patient_id, flag_type, label, note, tone, status, created_at, resolved_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)',
    );
    flag.run(
      a,
      'high_risk',
      'High risk',
      'Passive SI at intake; safety plan reviewed monthly.',
      'rose',
      'active',
      stamp(40),
      null,
    );
    flag.run(a, 'no_voicemail', 'No voicemail', 'Partner checks the home phone.', 'amber', 'active', stamp(60), null);
    flag.run(
      b,
      'interpreter',
      'Needs interpreter',
      'Spanish; prefers the same interpreter each time.',
      'indigo',
      'active',
      stamp(90),
      null,
    );
    flag.run(
      c,
      'billing_hold',
      'Billing hold',
      'Card declined twice; waiting on new card.',
      'amber',
      'resolved',
      stamp(30),
      stamp(12),
    );
    flag.run(d, 'custom', 'Prefers afternoon calls', '', 'gray', 'active', stamp(15), null);

    const contact = db.prepare(
      `INSERT INTO chart_contacts (patient_id, contact_type, name, relationship, phone, email, roi_status, roi_granted_on,
         roi_expires_on, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    );
    contact.run(a, 'emergency', 'Jordan Reyes', 'Spouse', '(555) 201-4418', '', 'none', null, null, stamp(120));
    contact.run(
      a,
      'psychiatrist',
      'Dr. Priya Anand',
      'Prescriber',
      '(555) 310-2290',
      'panand@example.org',
      'active',
      addDays(today, -355),
      addDays(today, 10),
      stamp(355),
    );
    contact.run(
      b,
      'primary_care',
      'Eastside Family Medicine',
      'PCP office',
      '(555) 448-1020',
      '',
      'active',
      addDays(today, -385),
      addDays(today, -20),
      stamp(385),
    );
    contact.run(b, 'emergency', 'Lucia Moreno', 'Sister', '(555) 771-0934', '', 'none', null, null, stamp(385));
    contact.run(
      c,
      'attorney',
      'Hall & Park LLP',
      'Family law attorney',
      '(555) 902-5511',
      '',
      'revoked',
      addDays(today, -90),
      null,
      stamp(90),
    );
    contact.run(
      e,
      'school',
      'Riverside Community College DSP',
      'Accommodations office',
      '',
      'dsp@example.edu',
      'requested',
      null,
      null,
      stamp(6),
    );

    const episode = db.prepare(
      `INSERT INTO chart_episodes (patient_id, title, start_date, end_date, primary_diagnosis, presenting_summary, status,
         discharge_reason, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    );
    episode.run(
      a,
      'Depression treatment',
      addDays(today, -200),
      null,
      'F33.1',
      'Recurrent depression after job loss.',
      'active',
      null,
      stamp(200),
    );
    episode.run(
      c,
      'Adjustment after divorce',
      addDays(today, -400),
      addDays(today, -230),
      'F43.23',
      'Low mood and sleep loss during divorce.',
      'discharged',
      'Goals met',
      stamp(400),
    );
    episode.run(c, 'Return: co-parenting stress', addDays(today, -60), null, 'F43.22', '', 'active', null, stamp(60));

    // Two partners seen individually, linked so each chart shows the other; one pays for both.
    db.prepare(
      'INSERT INTO chart_links (patient_id, other_patient_id, relationship_type, note, roles_json, created_at) VALUES (?, ?, ?, ?, ?, ?)',
    ).run(
      e,
      f,
      'partner',
      'Seen individually; couples work declined for now.',
      JSON.stringify({ payer: 'self' }),
      stamp(50),
    );

    // A minor, with the parent as guardian, consent signer and portal reader.
    const minor = createPatient(db, therapistId, {
      first_name: 'Ximena',
      last_name: 'Arroyo',
      display_name: 'Ximena Arroyo',
      client_type: 'individual',
      date_of_birth: addYears(addDays(today, -140), -15),
      presenting_concerns: 'Panic attacks and missed classes since starting high school.',
    });
    const parent = createPatient(db, therapistId, {
      first_name: 'Inés',
      last_name: 'Arroyo',
      display_name: 'Inés Arroyo',
      client_type: 'individual',
      date_of_birth: addYears(addDays(today, -30), -44),
      presenting_concerns: 'Parenting support alongside her daughter’s treatment.',
    });
    db.prepare(
      'INSERT INTO chart_links (patient_id, other_patient_id, relationship_type, note, roles_json, created_at) VALUES (?, ?, ?, ?, ?, ?)',
    ).run(
      minor.id,
      parent.id,
      'child',
      '',
      JSON.stringify({ guardian: 'other', payer: 'other', consent_signer: 'other' }),
      stamp(140),
    );
    contact.run(
      minor.id,
      'guardian',
      'Inés Arroyo',
      'Mother',
      '(555) 660-7781',
      'ines.arroyo@example.org',
      'active',
      addDays(today, -140),
      addDays(today, 225),
      stamp(140),
    );
    const ines = guardianAccount(db, `ines.arroyo@${DEMO_DOMAIN}`, 'Inés Arroyo');
    linkChart(db, ines, parent.id, true);
    linkChart(db, ines, minor.id, false);

    // Turned 18 a month ago; the parent's portal access is still there and needs a decision.
    const grown = createPatient(db, therapistId, {
      first_name: 'Callum',
      last_name: 'Brennan',
      display_name: 'Callum Brennan',
      client_type: 'individual',
      date_of_birth: addYears(addDays(today, -30), -18),
      presenting_concerns: 'Social anxiety; starting college in the fall.',
    });
    const dad = guardianAccount(db, `m.brennan@${DEMO_DOMAIN}`, 'Mark Brennan');
    linkChart(db, dad, grown.id, false);
    flag.run(
      grown.id,
      'custom',
      'Guardian access to review',
      'Turned 18; ask Callum whether his father should keep portal access.',
      'amber',
      'active',
      stamp(29),
      null,
    );

    db.prepare('INSERT INTO chart_checklists (patient_id, title, items_json, created_at) VALUES (?, ?, ?, ?)').run(
      minor.id,
      'Minor intake',
      JSON.stringify([
        { text: 'Custody papers on file', done: true },
        { text: 'Both parents informed of limits of confidentiality', done: true },
        { text: 'School release signed', done: false },
      ]),
      stamp(130),
    );
  },
};
