import type { FastifyInstance } from 'fastify';
import type { Db } from '../db.js';
import { publicOrigin } from '../http.js';
import { parseFields, type PatientRecord } from '../patients/store.js';
import { assistantSettings } from '../preferences/assistant.js';
import { addDays, clinicianZone, dayBounds, todayIn } from '../shared/clinicianDay.js';
import { channelOf, deliver } from './delivery.js';
import { createLink, revokeLink } from './links.js';

export const OVERDUE_DAYS = 30;
/** Often enough that a client crosses the line within the hour, rarely enough to cost nothing. */
export const SWEEP_INTERVAL_MS = 60 * 60 * 1000;

/**
 * Measures never sent without the clinician: suicide screens need someone to answer a positive
 * result at once, a danger assessment can put a client at risk if someone else sees it arrive,
 * and trauma histories and one-time screens are not progress measures to repeat.
 */
export const NEVER_UNATTENDED = ['cssrs', 'asq', 'lap-md', 'aces', 'tesi-c', 'asrs'];

/**
 * "sending" is written before the message goes out and stays if the run dies before the send is
 * known to have ended; it counts as sent, so a client never gets the same period's link twice.
 * "failed" is a send known not to have gone out, tried again on the next run.
 */
type Outcome = 'sent' | 'sending' | 'failed' | 'no_contact' | 'not_active';

export interface SweepResult {
  therapistId: number;
  sent: number;
  noContact: number;
  notActive: number;
  failed: number;
}

interface OverdueRow {
  id: number;
  client_id: string;
  status: string;
  fields: string;
  last_at: string;
  template_type: string;
  outcome: Outcome | null;
}

/**
 * Clients of the clinician whose newest administration is more than 30 days old, with the routine
 * measure last given and what an earlier sweep already did in this period. A client never measured
 * has no period to be overdue in, and one only ever screened has no routine measure to repeat.
 */
function overdueClients(app: FastifyInstance, therapistId: number, at: Date): OverdueRow[] {
  // Counted in the clinician's calendar days, as the outcomes figures count them: a measure given
  // any time on the day 30 days back is not overdue yet.
  const zone = clinicianZone(app.db, therapistId);
  const cutoff = dayBounds(addDays(todayIn(zone, at), -OVERDUE_DAYS), zone).start;
  const held = NEVER_UNATTENDED.map(() => '?').join(', ');
  // Overdue counts from the newest answer of any measure; what is sent is the newest routine one.
  return app.db
    .prepare(
      `WITH latest AS (
         SELECT a.patient_id, a.administered_at AS last_at,
                ROW_NUMBER() OVER (PARTITION BY a.patient_id ORDER BY a.administered_at DESC, a.id DESC) AS n
         FROM assessments a JOIN patients p ON p.id = a.patient_id WHERE p.therapist_id = ?
       ),
       routine AS (
         SELECT a.patient_id, a.template_type,
                ROW_NUMBER() OVER (PARTITION BY a.patient_id ORDER BY a.administered_at DESC, a.id DESC) AS n
         FROM assessments a JOIN patients p ON p.id = a.patient_id
         WHERE p.therapist_id = ? AND lower(a.template_type) NOT IN (${held})
       )
       SELECT p.id, p.client_id, p.status, p.fields, l.last_at, r.template_type, s.outcome
       FROM latest l JOIN patients p ON p.id = l.patient_id
       JOIN routine r ON r.patient_id = l.patient_id AND r.n = 1
       LEFT JOIN overdue_sweep s ON s.patient_id = p.id AND s.last_administered_at = l.last_at
       WHERE l.n = 1 AND l.last_at < ? ORDER BY p.id`,
    )
    .all(therapistId, therapistId, ...NEVER_UNATTENDED, cutoff) as OverdueRow[];
}

function record(row: OverdueRow): PatientRecord {
  return { ...parseFields(row.fields), id: row.id, client_id: row.client_id, status: row.status };
}

/**
 * One clinician's sweep. A client is sent one link per overdue period; one who cannot be sent to
 * is counted once per period, and is still sent to later in that period once they can be. Each
 * client's step is committed on its own, before and after the send, so a failure further down the
 * list neither undoes what was already sent (and sends it again next hour) nor stops the rest.
 */
export function sweepClinician(app: FastifyInstance, therapistId: number, at = new Date()): SweepResult {
  const result: SweepResult = { therapistId, sent: 0, noContact: 0, notActive: 0, failed: 0 };
  if (assistantSettings(app.db, therapistId).auto_send_overdue !== true) return result;
  for (const row of overdueClients(app, therapistId, at)) {
    if (row.outcome === 'sent' || row.outcome === 'sending') continue;
    const patient = record(row);
    let outcome: Outcome;
    if (row.status !== 'active') outcome = 'not_active';
    else if (channelOf(patient).via === null) outcome = 'no_contact';
    else outcome = sendOne(app, therapistId, row, at);
    if (outcome === row.outcome) continue;
    if (outcome !== 'sent' && outcome !== 'failed') noteOutcome(app.db, row, outcome, at.toISOString());
    if (outcome === 'sent') result.sent += 1;
    else if (outcome === 'failed') result.failed += 1;
    else if (outcome === 'no_contact') result.noContact += 1;
    else result.notActive += 1;
  }
  if (result.sent + result.noContact + result.notActive + result.failed > 0) leaveAlert(app, result, at);
  return result;
}

function noteOutcome(db: Db, row: OverdueRow, outcome: Outcome, stamp: string): void {
  db.prepare(
    `INSERT INTO overdue_sweep (patient_id, last_administered_at, outcome, updated_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (patient_id, last_administered_at) DO UPDATE SET outcome = excluded.outcome, updated_at = excluded.updated_at`,
  ).run(row.id, row.last_at, outcome, stamp);
}

/** Claims the client's period, sends, then records how the send ended. */
function sendOne(app: FastifyInstance, therapistId: number, row: OverdueRow, at: Date): Outcome {
  const stamp = at.toISOString();
  let token: string | null = null;
  try {
    const link = app.db.transaction(() => {
      const made = createLink(app.db, therapistId, { patient_id: row.id, template_type: row.template_type });
      noteOutcome(app.db, row, 'sending', stamp);
      return made;
    })();
    token = link.token;
    deliver(
      app,
      link.patient,
      `${publicOrigin(app)}/assess/${link.token}`,
      'Your clinician has sent you a short questionnaire',
    );
  } catch (error) {
    app.log.error({ therapistId, patientId: row.id, err: error }, 'overdue assessment could not be sent');
    // The link never reached anyone; leaving it live would only be a door nobody was given.
    if (token !== null) revokeLink(app.db, therapistId, token);
    noteOutcome(app.db, row, 'failed', stamp);
    return 'failed';
  }
  noteOutcome(app.db, row, 'sent', stamp);
  return 'sent';
}

const clients = (n: number) => `${n} client${n === 1 ? '' : 's'}`;

function leaveAlert(app: FastifyInstance, result: SweepResult, at: Date): void {
  const parts = [
    `Sent an assessment link to ${clients(result.sent)} more than ${OVERDUE_DAYS} days past their last one.`,
  ];
  const reasons = [
    result.noContact > 0 ? `${result.noContact} with no email or text-enabled phone on file` : null,
    result.notActive > 0 ? `${result.notActive} no longer active` : null,
  ].filter((reason): reason is string => reason !== null);
  if (reasons.length > 0) parts.push(`Skipped ${clients(result.noContact + result.notActive)}: ${reasons.join('; ')}.`);
  if (result.failed > 0)
    parts.push(`Could not send to ${clients(result.failed)}; Nuvo will try again within the hour.`);
  app.db
    .prepare(
      `INSERT INTO patient_alerts (therapist_id, alert_type, severity, title, description, metric_value, action_path, created_at)
       VALUES (?, 'overdue_assessments_sent', 'INFO', 'Overdue assessments sent', ?, ?, '/outcomes', ?)`,
    )
    .run(result.therapistId, parts.join(' '), String(result.sent), at.toISOString());
}

/** Every clinician who turned the setting on; one clinician's failure leaves the others' sweeps. */
export function sweepOverdueAssessments(app: FastifyInstance, at = new Date()): SweepResult[] {
  const therapists = app.db
    .prepare(`SELECT therapist_id FROM therapist_settings WHERE key = 'auto_send_overdue' AND value = 'true'`)
    .all() as { therapist_id: number }[];
  const results: SweepResult[] = [];
  for (const { therapist_id: therapistId } of therapists) {
    try {
      results.push(sweepClinician(app, therapistId, at));
    } catch (error) {
      app.log.error({ therapistId, err: error }, 'overdue assessment sweep failed');
    }
  }
  return results;
}

/** Runs the sweep once the service is ready and then every hour until it closes. */
export function scheduleOverdueSweep(app: FastifyInstance): void {
  let timer: NodeJS.Timeout | undefined;
  app.addHook('onReady', async () => {
    sweepOverdueAssessments(app);
    timer = setInterval(() => sweepOverdueAssessments(app), SWEEP_INTERVAL_MS);
    timer.unref();
  });
  app.addHook('onClose', async () => clearInterval(timer));
}
