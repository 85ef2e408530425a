import { sha256 } from '../auth/passwords.js';
import { DEMO_CLIENT_EMAIL, DEMO_DOMAIN } from '../auth/seed.js';
import { responses } from '../assessments/seed.js';
import { administer } from '../assessments/store.js';
import { createLink } from '../assessments/links.js';
import type { Db } from '../db.js';
import type { Seeder } from '../seed.js';
import { createPatient } from '../patients/store.js';
import { linkChart } from './charts.js';

const DAY = 86_400_000;

/**
 * The demo portal client gets a chart with the licensed demo clinician: months of PHQ-9 and GAD-7
 * answered from the portal (improving with a wobble), monthly self-care (higher is better), one
 * check-in waiting and one that lapsed unanswered.
 */
export const portalDemoSeeder: Seeder = {
  name: 'portal-demo-client',
  run(db: Db) {
    const account = db.prepare('SELECT id, full_name FROM client_accounts WHERE email = ?').get(DEMO_CLIENT_EMAIL) as
      { id: number; full_name: string } | undefined;
    const therapistId = db
      .prepare('SELECT id FROM therapists WHERE email = ?')
      .pluck()
      .get(`licensed@${DEMO_DOMAIN}`) as number | undefined;
    if (!account || therapistId === undefined) return;
    const patient = createPatient(db, therapistId, {
      display_name: account.full_name,
      first_name: 'Casey',
      last_name: 'Client',
      email: DEMO_CLIENT_EMAIL,
      client_type: 'individual',
      preferred_contact_method: 'email',
    });
    linkChart(db, account.id, patient.id, true);
    // Answered from the portal: each link created a few days before it was completed.
    const answered = (type: string, total: number, daysAgo: number) => {
      const link = createLink(db, therapistId, { patient_id: patient.id, template_type: type, send_now: false });
      const when = new Date(Date.now() - daysAgo * DAY).toISOString();
      const record = administer(db, therapistId, {
        patientId: patient.id,
        templateType: type,
        responses: responses(type, total),
        source: 'link',
        administeredAt: when,
      });
      db.prepare(
        `UPDATE assessment_links SET created_at = ?, expires_at = ?, completed_at = ?, assessment_id = ?
         WHERE token_digest = ?`,
      ).run(
        new Date(Date.now() - (daysAgo + 2) * DAY).toISOString(),
        new Date(Date.now() - (daysAgo - 5) * DAY).toISOString(),
        when,
        record.id,
        sha256(link.token),
      );
    };
    const phq = [16, 14, 15, 11, 9, 8];
    const gad = [13, 12, 10, 10, 8, 7];
    phq.forEach((total, index) => {
      const daysAgo = 12 + (phq.length - 1 - index) * 21;
      answered('phq-9', total, daysAgo);
      answered('gad-7', gad[index] as number, daysAgo);
    });
    // Scored as a percentage: sums of 6, 9 and 10 out of 15 read 40%, 60% and 67%.
    [6, 9, 10].forEach((total, index) => answered('self-care-quick', total, 12 + (2 - index) * 42));
    const lapsed = createLink(db, therapistId, { patient_id: patient.id, template_type: 'gad-7', send_now: false });
    db.prepare('UPDATE assessment_links SET created_at = ?, expires_at = ? WHERE token_digest = ?').run(
      new Date(Date.now() - 40 * DAY).toISOString(),
      new Date(Date.now() - 33 * DAY).toISOString(),
      sha256(lapsed.token),
    );
    createLink(db, therapistId, { patient_id: patient.id, template_type: 'phq-9', expires_days: 7 });
    seedProfiles(db);
  },
};

/** Booking pages of the demo clinicians, as each would have written them. */
function seedProfiles(db: Db): void {
  const at = new Date().toISOString();
  const profiles = [
    {
      email: `licensed@${DEMO_DOMAIN}`,
      slug: 'lena-ortiz',
      headline: 'Anxiety, trauma and life transitions for adults',
      specialties: 'Anxiety, Trauma, Depression, Life transitions',
      locations: 'Portland, OR; Telehealth',
      bio: 'I work with adults who feel stuck in worry or weighed down by the past. Sessions are practical and warm: we set goals together and check how things are moving.',
      panels: 'Aetna, Cigna, Optum',
      states: 'OR, WA',
    },
    {
      email: `associate@${DEMO_DOMAIN}`,
      slug: 'amir-haddad',
      headline: 'Couples and teens, evenings available',
      specialties: 'Couples, Teens, ADHD, Relationships',
      locations: 'Telehealth',
      bio: 'Associate clinician under supervision. I see couples working through conflict and teens with school stress or ADHD.',
      panels: 'Self-pay, Kaiser Permanente',
      states: 'OR',
    },
  ];
  for (const p of profiles) {
    const row = db.prepare('SELECT id, first_name, last_name FROM therapists WHERE email = ?').get(p.email) as
      { id: number; first_name: string; last_name: string } | undefined;
    if (!row) continue;
    db.prepare(
      `INSERT OR IGNORE INTO public_profiles (therapist_id, slug, enabled, listed_in_directory, accepting_clients, display_name, headline,
         specialties, locations, bio, intake_insurance_panels, served_states, contact_email, updated_at)
       VALUES (?, ?, 1, 1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
    ).run(
      row.id,
      p.slug,
      `${row.first_name} ${row.last_name}`,
      p.headline,
      p.specialties,
      p.locations,
      p.bio,
      p.panels,
      p.states,
      p.email,
      at,
    );
  }
}
