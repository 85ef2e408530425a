import type { FastifyInstance } from 'fastify';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Fields } from '../http.js';
import { buildServer } from '../server.js';
import { storeSettings } from '../preferences/assistant.js';
import { bearerOf, makeClinician, makePatient, testConfig } from '../testing.js';
import { sweepClinician, sweepOverdueAssessments } from './overdue.js';
import { instrumentById } from './scoring.js';
import { administer } from './store.js';

let app: FastifyInstance;
let therapist: number;
const NOW = new Date('2026-12-13T12:00:00Z');
const daysAgo = (days: number) => new Date(NOW.getTime() - days * 86_400_000).toISOString();
const gad = [0, 1, 1, 0, 2, 1, 0].map((value, i) => ({ questionId: `gad7_${i + 1}`, value }));

function measured(fields: Fields, days: number[], status = 'active', templateType = 'gad-7') {
  const patient = makePatient(app.db, therapist, fields, { status });
  for (const d of days)
    administer(app.db, therapist, {
      patientId: patient.id,
      templateType,
      responses: templateType === 'gad-7' ? gad : lowestAnswers(templateType),
      administeredAt: daysAgo(d),
    });
  return patient;
}

/** Every question answered with its first choice. */
const lowestAnswers = (id: string) => {
  const instrument = instrumentById(id)!;
  return instrument.questions.map((q) => ({ questionId: q.id, value: (q.options ?? instrument.options)[0]!.value }));
};

const byEmail = { email: 'client@example.test', preferred_contact_method: 'email' };
const bySms = { phone: '+15555550123', preferred_contact_method: 'sms', sms_consent: 1 };

const alertsOf = () =>
  app.db.prepare(`SELECT * FROM patient_alerts WHERE therapist_id = ? ORDER BY id`).all(therapist) as Fields[];

beforeEach(async () => {
  app = buildServer(testConfig({ publicOrigin: 'https://app.nuvo.example' }));
  therapist = makeClinician(app.db);
  storeSettings(app.db, therapist, { auto_send_overdue: true });
});
afterEach(() => app.close());

describe('overdue assessment sweep', () => {
  it.each([
    { name: 'email, 31 days', fields: byEmail, days: [31], status: 'active', outcome: 'sent' },
    { name: 'consented texts, 90 days', fields: bySms, days: [90], status: 'active', outcome: 'sent' },
    { name: 'exactly 30 days', fields: byEmail, days: [30], status: 'active', outcome: 'none' },
    { name: 'answered again last week', fields: byEmail, days: [60, 7], status: 'active', outcome: 'none' },
    { name: 'never measured', fields: byEmail, days: [], status: 'active', outcome: 'none' },
    {
      name: 'no way to reach',
      fields: { preferred_contact_method: 'ask' },
      days: [40],
      status: 'active',
      outcome: 'noContact',
    },
    {
      name: 'texts without consent',
      fields: { ...bySms, sms_consent: 0 },
      days: [40],
      status: 'active',
      outcome: 'noContact',
    },
    { name: 'archived', fields: byEmail, days: [40], status: 'archived', outcome: 'notActive' },
    { name: 'discharged', fields: byEmail, days: [40], status: 'discharged', outcome: 'notActive' },
  ])('$name → $outcome', ({ fields, days, status, outcome }) => {
    measured(fields, days, status);
    const result = sweepClinician(app, therapist, NOW);
    expect(result).toEqual({
      therapistId: therapist,
      sent: outcome === 'sent' ? 1 : 0,
      noContact: outcome === 'noContact' ? 1 : 0,
      notActive: outcome === 'notActive' ? 1 : 0,
      failed: 0,
    });
    expect(app.outbox.messages).toHaveLength(outcome === 'sent' ? 1 : 0);
    expect(alertsOf()).toHaveLength(outcome === 'none' ? 0 : 1);
  });

  it('sends the measure last given, once per period, and says what it skipped', () => {
    const reached = measured(byEmail, [45]);
    measured({ preferred_contact_method: 'ask' }, [50]);
    measured(byEmail, [50], 'archived');

    sweepOverdueAssessments(app, NOW);
    expect(app.outbox.messages).toHaveLength(1);
    expect(app.outbox.messages[0]).toMatchObject({ to: 'client@example.test' });
    expect(app.outbox.messages[0]?.link).toMatch(/^https:\/\/app\.nuvo\.example\/assess\//);
    const link = app.db.prepare('SELECT template_type FROM assessment_links WHERE patient_id = ?').get(reached.id);
    expect(link).toEqual({ template_type: 'gad-7' });
    expect(alertsOf()).toEqual([
      expect.objectContaining({
        alert_type: 'overdue_assessments_sent',
        description:
          'Sent an assessment link to 1 client more than 30 days past their last one. ' +
          'Skipped 2 clients: 1 with no email or text-enabled phone on file; 1 no longer active.',
      }),
    ]);

    // The next hour: nothing new to send and nothing new to say.
    sweepOverdueAssessments(app, new Date(NOW.getTime() + 3_600_000));
    expect(app.outbox.messages).toHaveLength(1);
    expect(alertsOf()).toHaveLength(1);
  });

  it('a send that fails part-way through the batch is retried next hour, and nobody gets a link twice', () => {
    const clients = ['a@example.test', 'b@example.test', 'c@example.test'].map((email, i) =>
      measured({ email, preferred_contact_method: 'email' }, [40 + i]),
    );
    const send = app.outbox.send.bind(app.outbox);
    let relayDown = true;
    vi.spyOn(app.outbox, 'send').mockImplementation((message) => {
      if (relayDown && message.to === 'b@example.test') throw new Error('relay refused');
      return send(message);
    });

    expect(sweepOverdueAssessments(app, NOW)).toEqual([
      { therapistId: therapist, sent: 2, noContact: 0, notActive: 0, failed: 1 },
    ]);
    expect(alertsOf().at(-1)?.description).toContain(
      'Could not send to 1 client; Nuvo will try again within the hour.',
    );
    // The link of the failed send reached nobody and does not stay open.
    const open = app.db
      .prepare('SELECT count(*) FROM assessment_links WHERE patient_id = ? AND revoked_at IS NULL')
      .pluck();
    expect(open.get(clients[1]!.id)).toBe(0);

    relayDown = false;
    sweepOverdueAssessments(app, new Date(NOW.getTime() + 3_600_000));
    sweepOverdueAssessments(app, new Date(NOW.getTime() + 7_200_000));
    expect(app.outbox.messages.map((m) => m.to).sort()).toEqual(['a@example.test', 'b@example.test', 'c@example.test']);
    expect(open.get(clients[1]!.id)).toBe(1);
  });

  it.each(['cssrs', 'asq', 'lap-md', 'aces'])(
    'never sends %s unattended, but sends the routine measure given before it',
    (kind) => {
      const screenedOnly = measured(byEmail, [40], 'active', kind);
      const both = measured(byEmail, [60], 'active', 'gad-7');
      administer(app.db, therapist, {
        patientId: both.id,
        templateType: kind,
        responses: lowestAnswers(kind),
        administeredAt: daysAgo(40),
      });
      expect(sweepClinician(app, therapist, NOW)).toMatchObject({ sent: 1, noContact: 0, notActive: 0 });
      const links = app.db.prepare('SELECT patient_id, template_type FROM assessment_links').all();
      expect(links).toEqual([{ patient_id: both.id, template_type: 'gad-7' }]);
      expect(links).not.toContainEqual(expect.objectContaining({ patient_id: screenedOnly.id }));
    },
  );

  it('sends later in the period once a skipped client can be reached, and again in the next period', () => {
    const client = measured({ preferred_contact_method: 'ask' }, [40]);
    sweepClinician(app, therapist, NOW);
    expect(app.outbox.messages).toHaveLength(0);

    app.db
      .prepare(
        `UPDATE patients SET fields = json_set(fields, '$.email', ?, '$.preferred_contact_method', 'email') WHERE id = ?`,
      )
      .run('late@example.test', client.id);
    expect(sweepClinician(app, therapist, NOW)).toMatchObject({ sent: 1, noContact: 0 });
    expect(sweepClinician(app, therapist, NOW)).toMatchObject({ sent: 0 });

    // The client answers; thirty-one days on, a new period is overdue.
    administer(app.db, therapist, {
      patientId: client.id,
      templateType: 'gad-7',
      responses: gad,
      administeredAt: daysAgo(1),
    });
    expect(sweepClinician(app, therapist, new Date(NOW.getTime() + 31 * 86_400_000))).toMatchObject({ sent: 1 });
    expect(app.outbox.messages).toHaveLength(2);
  });

  it('sends nothing while the setting is off, saved or never set', () => {
    measured(byEmail, [45]);
    storeSettings(app.db, therapist, { auto_send_overdue: false });
    const other = makeClinician(app.db);
    makePatient(app.db, other, byEmail);
    expect(sweepOverdueAssessments(app, NOW)).toEqual([]);
    expect(sweepClinician(app, other, NOW)).toMatchObject({ sent: 0, noContact: 0, notActive: 0 });
    expect(app.outbox.messages).toHaveLength(0);
    expect(alertsOf()).toHaveLength(0);
  });

  it('runs by itself when the service starts, and the alert reaches the bell', async () => {
    measured(byEmail, [45]);
    await app.ready();
    expect(app.outbox.messages).toHaveLength(1);
    const bell = await app.inject({ method: 'GET', url: '/api/patients/alerts', headers: bearerOf(app, therapist) });
    expect(bell.json()).toMatchObject({ alerts: [{ title: 'Overdue assessments sent', metric_value: '1' }] });
  });
});
