import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import type { Db } from '../db.js';
import { badRequest, bodyOf, type Fields, integerField, queryOf } from '../http.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import { activeChart, type PortalChart } from './charts.js';

export function logActivity(db: Db, accountId: number, action: string): void {
  db.prepare('INSERT INTO portal_activity (account_id, action, created_at) VALUES (?, ?, ?)').run(
    accountId,
    action,
    new Date().toISOString(),
  );
}

const SETTING_SWITCHES = [
  'notification_email_enabled',
  'notification_sms_enabled',
  'appointment_reminders_enabled',
  'assessment_reminders_enabled',
  'homework_reminders_enabled',
] as const;

/** Where the client is, for the safety page's local emergency numbers: a country code, "US" until set. */
const COUNTRY = /^[A-Z]{2}$/;

export function portalSettings(db: Db, accountId: number): Fields {
  const stored = JSON.parse(
    (db.prepare('SELECT settings FROM portal_settings WHERE account_id = ?').pluck().get(accountId) as
      string | undefined) ?? '{}',
  ) as Fields;
  const switches = Object.fromEntries(SETTING_SWITCHES.map((key) => [key, stored[key] !== false]));
  return {
    ...switches,
    country: typeof stored.country === 'string' && COUNTRY.test(stored.country) ? stored.country : 'US',
  };
}

function chartName(db: Db, patientId: number): string {
  const fields = JSON.parse(
    (db.prepare('SELECT fields FROM patients WHERE id = ?').pluck().get(patientId) as string) ?? '{}',
  ) as Fields;
  return String(fields.display_name ?? fields.first_name ?? '').trim();
}

function therapistOf(db: Db, therapistId: number): Fields {
  const row = db
    .prepare('SELECT first_name, last_name, credential_number FROM therapists WHERE id = ?')
    .get(therapistId) as { first_name: string; last_name: string; credential_number: string | null } | undefined;
  return {
    name: row ? `${row.first_name} ${row.last_name}`.trim() : '',
    license_number: row?.credential_number ?? null,
  };
}

export function portalAppointments(db: Db, chart: PortalChart): Fields[] {
  return db
    .prepare(
      `SELECT id, appointment_type, scheduled_start, duration_minutes, location, status, meet_url FROM appointments
       WHERE patient_id = ? AND status != 'cancelled' ORDER BY scheduled_start`,
    )
    .all(chart.patientId) as Fields[];
}

function unreadMessages(db: Db, patientId: number): number {
  return db
    .prepare(
      "SELECT count(*) FROM portal_messages WHERE patient_id = ? AND sender_type = 'therapist' AND client_viewed_at IS NULL",
    )
    .pluck()
    .get(patientId) as number;
}

/** The home page in one answer: what is next, what is waiting, and the client's own mood days. */
export function portalHome(db: Db, chart: PortalChart): Fields {
  const now = new Date().toISOString();
  const today = clinicianToday(db, chart.therapistId);
  const mood = db
    .prepare('SELECT day AS date, score FROM portal_mood WHERE patient_id = ? ORDER BY day DESC LIMIT 14')
    .all(chart.patientId) as {
    date: string;
    score: number;
  }[];
  const messages = db
    .prepare(
      'SELECT id, sender_type, content, client_viewed_at, created_at FROM portal_messages WHERE patient_id = ? ORDER BY created_at DESC, id DESC LIMIT 5',
    )
    .all(chart.patientId) as Fields[];
  const openCheckins = db
    .prepare(
      `SELECT id, template_type, expires_at FROM assessment_links
       WHERE patient_id = ? AND revoked_at IS NULL AND completed_at IS NULL AND expires_at > ? ORDER BY created_at`,
    )
    .all(chart.patientId, now) as Fields[];
  const sentMessage = db
    .prepare("SELECT 1 FROM portal_messages WHERE patient_id = ? AND sender_type = 'client' LIMIT 1")
    .get(chart.patientId);
  const readMessage = db
    .prepare(
      "SELECT 1 FROM portal_messages WHERE patient_id = ? AND sender_type = 'therapist' AND client_viewed_at IS NOT NULL LIMIT 1",
    )
    .get(chart.patientId);
  const settingsSaved = db.prepare('SELECT 1 FROM portal_settings WHERE account_id = ?').get(chart.accountId);
  const viewedAppointments = db
    .prepare("SELECT 1 FROM portal_activity WHERE account_id = ? AND action = 'Viewed appointments'")
    .get(chart.accountId);
  return {
    client: { display_name: chartName(db, chart.patientId) },
    therapist: therapistOf(db, chart.therapistId),
    appointments: portalAppointments(db, chart).filter((a) => String(a.scheduled_start) >= now),
    messages,
    unread_counts: { messages: unreadMessages(db, chart.patientId) },
    assessments: openCheckins.map((c) => ({
      token: String(c.id),
      name: String(c.template_type).toUpperCase(),
      expires_at: c.expires_at,
      completed_at: null,
      expired: false,
    })),
    homework: [],
    forms: [],
    mood: { today: mood.find((m) => m.date === today)?.score ?? null, recent: [...mood].reverse() },
    checklist: {
      contact_preferences: Boolean(settingsSaved),
      first_message: Boolean(sentMessage || readMessage),
      viewed_next_appointment: Boolean(viewedAppointments),
      no_pending_checkins: openCheckins.length === 0,
    },
    response_expectations: { response_window: '1–2 business days', office_hours: 'Weekdays' },
  };
}

/** Everything the portal shell and home read, for the chart the header names. */
export const homeRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;

  app.get('/client-portal/charts', async (request) => {
    const accountId = requireAccount(request, 'client');
    const chart = activeChart(db, request);
    const rows = db
      .prepare(
        'SELECT patient_id, is_home FROM client_portal_charts WHERE account_id = ? ORDER BY is_home DESC, patient_id',
      )
      .all(accountId) as { patient_id: number; is_home: number }[];
    return {
      charts: rows.map((r) => ({
        patient_id: r.patient_id,
        display_name: chartName(db, r.patient_id),
        is_home: r.is_home === 1,
      })),
      active_patient_id: chart.patientId,
      multi: rows.length > 1,
    };
  });

  app.get('/client-portal/home', async (request) => portalHome(db, activeChart(db, request)));

  app.get('/client-portal/badges', async (request) => {
    const chart = activeChart(db, request);
    return {
      messages: unreadMessages(db, chart.patientId),
      appointmentRequests: db
        .prepare(
          "SELECT count(*) FROM portal_appointment_requests WHERE patient_id = ? AND status != 'pending' AND decided_at IS NOT NULL",
        )
        .pluck()
        .get(chart.patientId),
      documents: db
        .prepare(
          "SELECT count(*) FROM portal_documents WHERE patient_id = ? AND source != 'client_upload' AND client_viewed_at IS NULL",
        )
        .pluck()
        .get(chart.patientId),
    };
  });

  app.get('/client-portal/branding', async (request) => {
    activeChart(db, request);
    return { practice_name: null, brand_color: null, logo_data_url: null, has_logo: false };
  });

  app.post('/client-portal/mood', async (request) => {
    const chart = activeChart(db, request);
    const score = integerField(bodyOf(request), 'score', 1, 5);
    if (score === null) throw badRequest('Choose how you feel today.');
    const today = clinicianToday(db, chart.therapistId);
    db.prepare('INSERT OR REPLACE INTO portal_mood (patient_id, day, score) VALUES (?, ?, ?)').run(
      chart.patientId,
      today,
      score,
    );
    return { date: today, score };
  });

  app.get('/client-portal/settings', async (request) => {
    const chart = activeChart(db, request);
    return { client: portalSettings(db, chart.accountId) };
  });

  app.put('/client-portal/settings', async (request) => {
    const chart = activeChart(db, request);
    const fields = bodyOf(request);
    const next: Fields = { ...portalSettings(db, chart.accountId) };
    for (const key of SETTING_SWITCHES) if (typeof fields[key] === 'boolean') next[key] = fields[key];
    if (fields.country !== undefined) {
      if (typeof fields.country !== 'string' || !COUNTRY.test(fields.country)) throw badRequest('Choose a country.');
      next.country = fields.country;
    }
    db.prepare('INSERT OR REPLACE INTO portal_settings (account_id, settings) VALUES (?, ?)').run(
      chart.accountId,
      JSON.stringify(next),
    );
    logActivity(db, chart.accountId, 'Changed settings');
    return { client: next };
  });

  app.get('/client-portal/activity', async (request) => {
    const chart = activeChart(db, request);
    const offset = Math.max(0, Math.min(Number(queryOf(request).offset) || 0, 100_000));
    const rows = db
      .prepare(
        'SELECT action, created_at FROM portal_activity WHERE account_id = ? ORDER BY created_at DESC, id DESC LIMIT 50 OFFSET ?',
      )
      .all(chart.accountId, offset);
    return { activity: rows, next_offset: rows.length === 50 ? offset + 50 : null };
  });

  app.get('/client-portal/safety-plan', async (request) => {
    const chart = activeChart(db, request);
    const content = db
      .prepare('SELECT content FROM risk_safety_plans WHERE patient_id = ?')
      .pluck()
      .get(chart.patientId) as string | undefined;
    return { safety_plan: content ? (JSON.parse(content) as Fields) : null };
  });

  app.get('/client-portal/homework', async (request) => {
    activeChart(db, request);
    return { homework: [] };
  });

  app.get('/client-portal/notes', async (request) => {
    activeChart(db, request);
    return { enabled: false, notes: [] };
  });

  // Billing lands with its own records; until then the portal's billing pages read empty lists.
  app.get('/client-portal/billing', async (request) => {
    activeChart(db, request);
    return { balance_cents: 0, invoices: [], superbills: [], good_faith_estimates: [], online_payment: false };
  });
  app.get('/client-portal/receipts', async (request) => {
    activeChart(db, request);
    return { receipts: [] };
  });
  app.get('/client-portal/telehealth/config', async (request) => {
    activeChart(db, request);
    return { enabled: false };
  });
};
