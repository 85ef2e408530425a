import { DateTime } from 'luxon';
import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import { listCategories, listEntries, totalsOf } from '../hours/store.js';
import { mbcAdherence, overdueList } from '../outcomes/store.js';
import { parseFields } from '../patients/store.js';
import { currentRisk, riskCounts } from '../risk/current.js';
import {
  appointmentRow,
  hasNoteText,
  localToday,
  openAlerts,
  pendingForms,
  practiceItems,
  readinessOf,
  sessionsOf,
  stats,
  todayAndNext,
  trendCounts,
} from './store.js';

/** The associate's and trainee's homes and the setup wizard's row. */

/** The pages an associate may put first on their home; the setup wizard offers the same. */
export const FOCUS_PAGES = ['Notes', 'Clients', 'Schedule', 'Consult', 'Outcomes', 'Portal', 'Apps', 'Reports'];

/** The licensure ledger the associate home shows: per goal category, logged against goal. */
function ledgerOf(db: Db, therapistId: number, day: string): Fields {
  const categories = listCategories(db, therapistId);
  const entries = listEntries(db, therapistId, 1_000_000);
  const totals = totalsOf(categories, entries, day);
  const goals = totals.all_time.perCategory
    .filter((c) => c.goal_type === 'min' && typeof c.goal_hours === 'number' && c.goal_hours > 0)
    .map((c) => ({ category: c.name, logged: c.logged, goal: c.goal_hours }));
  const logged = totals.all_time.perBucket.reduce((sum, b) => sum + b.logged, 0);
  return {
    total_logged: Math.round(logged * 100) / 100,
    this_week: Math.round(totals.this_week.perBucket.reduce((sum, b) => sum + b.logged, 0) * 100) / 100,
    goals,
  };
}

export function associateSummary(db: Db, therapistId: number, now = DateTime.utc()): Fields {
  const { today, todays } = todayAndNext(db, therapistId, now);
  const day = today.toISODate() ?? '';
  const sessions = sessionsOf(db, therapistId);
  const unsigned = sessions.filter((s) => s.signed_at === null);
  const noteFields = unsigned.map((s) => parseFields(s.fields));
  const alerts = openAlerts(db, therapistId);
  const risky = alerts.filter((a) => /deteriorat|worsen|risk/i.test(`${a.alert_type} ${a.title}`));
  const monthAgo = today.minus({ days: 30 });
  const noShows = db
    .prepare(
      `SELECT COUNT(*) AS n FROM appointments WHERE therapist_id = ? AND (attendance_status = 'no_show' OR session_outcome = 'no_show')
         AND scheduled_start >= ?`,
    )
    .get(therapistId, monthAgo.toUTC().toISO()) as { n: number };
  const requested = db
    .prepare(`SELECT COUNT(*) AS n FROM appointments WHERE therapist_id = ? AND status = 'requested'`)
    .get(therapistId) as { n: number };
  const overdue = overdueList(db, therapistId, day);
  const trends = trendCounts(db, therapistId, today);
  const adherence = mbcAdherence(db, therapistId, day);
  // Measures given in session count as assigned too: adherence counts them, and a practice that
  // measures in the room would otherwise read "41% from 0 assigned". A link's answers are counted
  // once, as the link.
  const since = monthAgo.toUTC().toISO();
  const assigned = db
    .prepare(
      `SELECT (SELECT COUNT(*) FROM assessment_links l JOIN patients p ON p.id = l.patient_id
                WHERE p.therapist_id = ? AND l.created_at >= ?)
            + (SELECT COUNT(*) FROM assessments a JOIN patients p ON p.id = a.patient_id
                WHERE p.therapist_id = ? AND a.source <> 'link' AND a.administered_at >= ?) AS n`,
    )
    .get(therapistId, since, therapistId, since) as { n: number };
  const signedCount = sessions.length - unsigned.length;
  const wizard = wizardRow(db, therapistId, 'associate');
  const wizardData = wizard ? (JSON.parse(wizard.data) as Fields) : {};
  const focus = Array.isArray(wizardData.dashboard_focus)
    ? wizardData.dashboard_focus.filter((f): f is string => typeof f === 'string' && FOCUS_PAGES.includes(f))
    : [];
  const ready = readinessOf(practiceItems(db, therapistId, 'associate'));
  return {
    today: {
      count: todays.length,
      upcoming: todays.map(appointmentRow),
    },
    notes: {
      drafts: noteFields.filter(hasNoteText).length,
      unsigned: unsigned.length,
      clinician_review: noteFields.filter(
        (f) => f.needs_supervision === true || /review|supervis/i.test(String(f.trainee_status ?? '')),
      ).length,
      risk_check: noteFields.filter((f) => f.risk_checked !== true).length,
      copied_to_ehr: sessions.filter((s) => parseFields(s.fields).copied_to_ehr === true).length,
      documentation_score: sessions.length === 0 ? null : Math.round((signedCount / sessions.length) * 100),
    },
    risk: {
      items: risky.slice(0, 5).map((a) => ({
        id: a.id,
        patient_id: a.patient_id,
        client: a.client_name,
        alert_type: a.alert_type,
        title: a.title,
        description: a.description,
        current_risk: typeof a.patient_id === 'number' ? currentRisk(db, a.patient_id) : null,
      })),
      current_risk_counts: riskCounts(db, therapistId),
      active_alerts: alerts.length,
      no_shows: noShows.n,
      overdue_followups: overdue.length,
      // Plans are not kept by this service yet: unknown.
      treatment_plan_reviews: null,
      appointment_requests: requested.n,
      worsening: trends.worsening,
    },
    portal: {
      pending_invites: null,
      claimed_portals: null,
      unread_messages: null,
      appointment_requests: requested.n,
      pending_assessments: pendingForms(db, therapistId, now),
      incomplete_homework: null,
    },
    outcomes: {
      overdue_assessments: overdue.length,
      improving: trends.improving,
      worsening: trends.worsening,
      adherence: adherence.adherence_rate,
      assigned_assessments_30d: assigned.n,
    },
    readiness: {
      score: ready.score,
      checklist: ready,
      licensure_ledger: ledgerOf(db, therapistId, day),
      associate_practice_setting: typeof wizardData.practice_setting === 'string' ? wizardData.practice_setting : null,
      dashboard_focus: focus,
      documentation_confidence: sessions.length === 0 ? null : Math.round((signedCount / sessions.length) * 100),
      billing_policy_prepared: false,
      reports_export_ready: signedCount > 0,
    },
  };
}

/**
 * The trainee's weekly pulse, written from the workspace's own counts: nothing here is drawn
 * from note text, and with no activity there is no brief.
 */
export function traineeBrief(db: Db, therapistId: number, now = DateTime.utc()): Fields {
  const figures = stats(db, therapistId, now);
  const day = localToday(db, therapistId, now).toISODate() ?? '';
  const week = Math.round((ledgerOf(db, therapistId, day).this_week as number) * 10) / 10;
  const lines: string[] = [];
  const sessionsWeek = Number(figures.sessionsThisWeek);
  const unsigned = Number(figures.unsignedNotes);
  const today = Number(figures.appointmentsToday);
  if (sessionsWeek === 0 && unsigned === 0 && today === 0 && week === 0) return { markdown: null };
  lines.push('## This week');
  lines.push(`- **${sessionsWeek}** session${sessionsWeek === 1 ? '' : 's'} documented so far this week.`);
  if (unsigned > 0) lines.push(`- ${unsigned} note${unsigned === 1 ? '' : 's'} still waiting for your signature.`);
  if (today > 0) lines.push(`- ${today} session${today === 1 ? '' : 's'} on today's calendar.`);
  lines.push(`- ${week} hour${week === 1 ? '' : 's'} logged toward licensure this week.`);
  lines.push('Bring one case question to supervision while it is fresh.');
  return { markdown: lines.join('\n'), generated_at: now.toISO() };
}

// Onboarding -------------------------------------------------------------------------------

export interface WizardRow {
  step: number;
  skipped_steps: string;
  data: string;
  completed_at: string | null;
}

export function wizardRow(db: Db, therapistId: number, wizard: 'trainee' | 'associate'): WizardRow | undefined {
  return db
    .prepare(
      'SELECT step, skipped_steps, data, completed_at FROM onboarding_wizards WHERE therapist_id = ? AND wizard = ?',
    )
    .get(therapistId, wizard) as WizardRow | undefined;
}
