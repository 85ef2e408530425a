import type { Db } from '../db.js';
import type { Fields } from '../http.js';
import { type AssessmentRow } from '../assessments/rows.js';
import { listAlerts } from '../assessments/alerts.js';
import { recordsOf, rowsOfPatient } from '../assessments/store.js';
import { instrumentById, severityFor, trendOf } from '../assessments/scoring.js';
import { getPatient, parseFields } from '../patients/store.js';
import { currentRisk } from '../risk/current.js';
import { answersOf } from '../risk/levels.js';
import { addDays, clinicianToday, clinicianZone, dayOf, todayIn } from '../shared/clinicianDay.js';
import {
  adherence,
  daysBetween,
  isNonResponder,
  lastSixMonths,
  overdue,
  percentChange,
  phq9Band,
  type Point,
  remissionRate,
  sessionsToRemission,
} from './rules.js';

/** Caseload summaries read from the assessments area's records; nothing here writes. */

const KEYS = { phq9: 'phq-9', gad7: 'gad-7', pcl5: 'pcl-5' } as const;

interface ClientRow {
  id: number;
  client_id: string;
  fields: string;
}

/** The clinician's today: measures fall due on their calendar, not UTC's or the server's. */
export function today(db: Db, therapistId: number): string {
  return clinicianToday(db, therapistId);
}

/** The clinician's calendar day a measure was given on. */
function dateOf(row: AssessmentRow, zone: string): string {
  return dayOf(row.administered_at, zone);
}

function pointsOf(rows: readonly AssessmentRow[], type: string, zone: string): Point[] {
  return rows
    .filter((row) => row.template_type === type && row.member_label === null && typeof row.total_score === 'number')
    .map((row) => ({ date: dateOf(row, zone), score: row.total_score as number }));
}

function activeClients(db: Db, therapistId: number): ClientRow[] {
  return db
    .prepare(`SELECT id, client_id, fields FROM patients WHERE therapist_id = ? AND status = 'active' ORDER BY id`)
    .all(therapistId) as ClientRow[];
}

function labelOf(client: ClientRow): string {
  const fields = parseFields(client.fields);
  return String(fields.display_name ?? client.client_id ?? 'Client');
}

function sessionDates(db: Db, patientId: number): string[] {
  return db
    .prepare('SELECT session_date FROM patient_sessions WHERE patient_id = ? ORDER BY session_date')
    .pluck()
    .all(patientId) as string[];
}

function measureSummary(points: readonly Point[], type: string): Fields {
  const instrument = instrumentById(type);
  const current = points[points.length - 1]?.score ?? null;
  const level = current === null || !instrument ? null : severityFor(instrument, current);
  return {
    count: points.length,
    baseline: points[0]?.score ?? null,
    current,
    severity: level?.label ?? null,
    color: level?.color ?? null,
    trend:
      trendOf(
        instrument,
        points.map((point) => point.score),
      ) ?? 'STABLE',
  };
}

export function progress(db: Db, therapistId: number, patientId: number): Fields {
  getPatient(db, therapistId, patientId);
  const zone = clinicianZone(db, therapistId);
  const rows = rowsOfPatient(db, patientId);
  const result: Fields = { totalAssessments: rows.length };
  for (const [key, type] of Object.entries(KEYS)) result[key] = measureSummary(pointsOf(rows, type, zone), type);
  const pcl = rows.filter((row) => row.template_type === 'pcl-5' && row.member_label === null);
  const lastPcl = pcl[pcl.length - 1];
  (result.pcl5 as Fields).provisionalPtsd = typeof lastPcl?.total_score === 'number' && lastPcl.total_score >= 33;
  (result.pcl5 as Fields).clusters = lastPcl?.clusters ? (JSON.parse(lastPcl.clusters) as Fields) : null;
  // Every administration is a point: measures of one day share an entry, and a second one of
  // the same measure that day opens the day's next entry rather than replacing the first.
  const byDate = new Map<string, Fields>();
  for (const row of rows) {
    if (row.member_label !== null || typeof row.total_score !== 'number') continue;
    const key = Object.entries(KEYS).find(([, type]) => type === row.template_type)?.[0];
    if (!key) continue;
    const day = dateOf(row, zone);
    let slot = 0;
    while (byDate.get(`${day}#${slot}`)?.[key] !== undefined) slot += 1;
    const entry = byDate.get(`${day}#${slot}`) ?? { date: day };
    entry[key] = row.total_score;
    if (key !== 'pcl5') entry[`${key}_severity`] = row.severity_level;
    byDate.set(`${day}#${slot}`, entry);
  }
  result.timeline = [...byDate.values()];
  // Item 9 of the latest PHQ-9 (0 to 3), so a falling total never hides thoughts of death.
  const lastPhq = rows.filter((row) => row.template_type === 'phq-9' && row.member_label === null).at(-1);
  (result.phq9 as Fields).item9 = lastPhq ? (answersOf('phq-9', lastPhq.responses)?.[8] ?? null) : null;
  const members = new Map<string, Map<string, AssessmentRow[]>>();
  for (const row of rows) {
    if (row.member_label === null) continue;
    const byType = members.get(row.member_label) ?? new Map<string, AssessmentRow[]>();
    byType.set(row.template_type, [...(byType.get(row.template_type) ?? []), row]);
    members.set(row.member_label, byType);
  }
  const byMember: Fields = {};
  for (const [member, byType] of members) {
    const entry: Fields = {};
    for (const [type, list] of byType) {
      const points = list
        .filter((row) => typeof row.total_score === 'number')
        .map((row) => ({ date: dateOf(row, zone), score: row.total_score as number }));
      const summary = measureSummary(points, type);
      entry[type] = { ...summary, severity_level: summary.severity, severity_color: summary.color, timeline: points };
    }
    byMember[member] = entry;
  }
  result.byMember = byMember;
  return result;
}

interface ClientFacts {
  client: ClientRow;
  /** The clinician's zone, which every calendar day of these facts is in. */
  zone: string;
  rows: AssessmentRow[];
  phq9: Point[];
  gad7: Point[];
  sessions: string[];
}

function facts(db: Db, therapistId: number): ClientFacts[] {
  const zone = clinicianZone(db, therapistId);
  return activeClients(db, therapistId).map((client) => {
    const rows = rowsOfPatient(db, client.id);
    return {
      client,
      zone,
      rows,
      phq9: pointsOf(rows, 'phq-9', zone),
      gad7: pointsOf(rows, 'gad-7', zone),
      sessions: sessionDates(db, client.id),
    };
  });
}

const average = (values: readonly number[]) =>
  values.length === 0 ? null : Math.round((values.reduce((a, b) => a + b, 0) / values.length) * 10) / 10;

export function practice(db: Db, therapistId: number): Fields {
  const all = facts(db, therapistId);
  const measured = all.filter((entry) => entry.rows.length > 0);
  const phqLatest = measured.flatMap((entry) =>
    entry.phq9.length ? [entry.phq9[entry.phq9.length - 1] as Point] : [],
  );
  const gadLatest = measured.flatMap((entry) =>
    entry.gad7.length ? [entry.gad7[entry.gad7.length - 1] as Point] : [],
  );
  const improving = measured.filter((entry) => {
    const series = entry.phq9.length >= 2 ? entry.phq9 : entry.gad7;
    return (
      trendOf(
        instrumentById(entry.phq9.length >= 2 ? 'phq-9' : 'gad-7'),
        series.map((point) => point.score),
      ) === 'IMPROVING'
    );
  });
  const toRemission = measured
    .map((entry) => sessionsToRemission(entry.phq9, entry.sessions))
    .filter((value): value is number => value !== null);
  const distribution: Record<string, number> = { Minimal: 0, Mild: 0, Moderate: 0, 'Moderately Severe': 0, Severe: 0 };
  for (const point of phqLatest) distribution[phq9Band(point.score)] = (distribution[phq9Band(point.score)] ?? 0) + 1;
  const alerts = listAlerts(db, therapistId);
  const unreadCritical = alerts.filter((alert) => alert.severity === 'CRITICAL' && !alert.is_read);
  const nonResponding = measured.filter((entry) => isNonResponder(entry.phq9));
  // Each figure counts people once: a non-responder with a critical alert is one client to review.
  const needsReview = new Set([
    ...nonResponding.map((entry) => entry.client.id),
    ...unreadCritical
      .map((alert) => alert.patient_id)
      .filter((id): id is number => all.some((e) => e.client.id === id)),
  ]);
  return {
    /** Active clients with at least one score: every rate below is over them. */
    activeClients: measured.length,
    /** Every active client on the caseload, scored or not, so the page can say how many lack scores. */
    caseloadClients: all.length,
    needsReview: needsReview.size,
    improvements: improving.length,
    nonResponders: nonResponding.map((entry) => ({
      patient_id: entry.client.id,
      client_label: labelOf(entry.client),
      baseline_score: entry.phq9[0]?.score,
      latest_score: entry.phq9[entry.phq9.length - 1]?.score,
      percent_change: percentChange(entry.phq9),
      assessments_count: entry.phq9.length,
    })),
    criticalAlerts: unreadCritical.length,
    totalAssessments: measured.reduce((total, entry) => total + entry.rows.length, 0),
    avgPhq9: average(phqLatest.map((point) => point.score)),
    avgGad7: average(gadLatest.map((point) => point.score)),
    phq9Count: phqLatest.length,
    gad7Count: gadLatest.length,
    remissionRate: remissionRate(measured.map((entry) => entry.phq9)),
    avgSessionsToRemission: average(toRemission),
    phq9Distribution: distribution,
  };
}

/** Caseload averages of each client's latest score in each of the last six months. */
export function practiceTrend(db: Db, therapistId: number, on = today(db, therapistId)): Fields {
  const all = facts(db, therapistId);
  const months = lastSixMonths(on);
  const monthAverage = (key: 'phq9' | 'gad7', month: string) =>
    average(
      all.flatMap((entry) => {
        const inMonth = entry[key].filter((point) => point.date.startsWith(month));
        return inMonth.length ? [(inMonth[inMonth.length - 1] as Point).score] : [];
      }),
    );
  return {
    trend: months.map((month) => ({
      label: month,
      phq9: monthAverage('phq9', month),
      gad7: monthAverage('gad7', month),
    })),
  };
}

export function mbcAdherence(db: Db, therapistId: number, on = today(db, therapistId)): Fields {
  let measured = 0;
  let total = 0;
  for (const entry of facts(db, therapistId)) {
    const dates = new Set(entry.rows.map((row) => dateOf(row, entry.zone)));
    const linked = new Set(entry.rows.map((row) => row.session_id).filter((id) => id !== null));
    const sessions = db
      .prepare('SELECT id, session_date FROM patient_sessions WHERE patient_id = ?')
      .all(entry.client.id) as { id: number; session_date: string }[];
    const withMeasure = new Set(sessions.filter((s) => linked.has(s.id)).map((s) => s.session_date));
    for (const date of dates) withMeasure.add(date);
    const figures = adherence(entry.sessions, withMeasure, on);
    measured += figures.sessions_with_mbc;
    total += figures.total_sessions;
  }
  return {
    adherence_rate: total === 0 ? null : Math.round((measured / total) * 100),
    sessions_with_mbc: measured,
    total_sessions: total,
  };
}

export function overdueList(db: Db, therapistId: number, on = today(db, therapistId)): Fields[] {
  return facts(db, therapistId).flatMap((entry) => {
    const last = new Map<string, string>();
    for (const row of entry.rows) if (row.member_label === null) last.set(row.template_type, dateOf(row, entry.zone));
    const late = overdue(last, on);
    return late ? [{ patient_id: entry.client.id, client_label: labelOf(entry.client), ...late }] : [];
  });
}

export function caseload(db: Db, therapistId: number, on = today(db, therapistId)): Fields[] {
  const critical = new Set(
    listAlerts(db, therapistId)
      .filter((alert) => alert.severity === 'CRITICAL' && !alert.is_read)
      .map((alert) => alert.patient_id),
  );
  return facts(db, therapistId).map((entry) => {
    const records = recordsOf(entry.rows);
    const latestOf = (type: string) =>
      [...records].reverse().find((row) => row.template_type === type && row.member_label === null);
    const phq = latestOf('phq-9');
    const gad = latestOf('gad-7');
    const lastDate = entry.rows.length ? dateOf(entry.rows[entry.rows.length - 1] as AssessmentRow, entry.zone) : null;
    const last = new Map<string, string>();
    for (const row of entry.rows) if (row.member_label === null) last.set(row.template_type, dateOf(row, entry.zone));
    const late = overdue(last, on);
    const trends = Object.values(KEYS).flatMap((type) => {
      const points = pointsOf(entry.rows, type, entry.zone);
      if (points.length === 0) return [];
      return [
        {
          instrument: type,
          baseline: points[0]?.score,
          current: points[points.length - 1]?.score,
          direction:
            trendOf(
              instrumentById(type),
              points.map((point) => point.score),
            ) ?? 'STABLE',
          days_since: daysBetween((points[points.length - 1] as Point).date, on),
        },
      ];
    });
    return {
      patient_id: entry.client.id,
      client_label: labelOf(entry.client),
      phq9_latest: phq?.total_score ?? null,
      phq9_severity: phq?.severity_level ?? null,
      phq9_color: phq?.severity_color ?? null,
      gad7_latest: gad?.total_score ?? null,
      gad7_severity: gad?.severity_level ?? null,
      gad7_color: gad?.severity_color ?? null,
      last_assessed: lastDate,
      days_since_assessment: lastDate ? daysBetween(lastDate, on) : null,
      has_critical_alert: critical.has(entry.client.id),
      never_assessed: entry.rows.length === 0,
      // The client's one current risk: no measures on file is "Not assessed", never "OK".
      current_risk: currentRisk(db, entry.client.id),
      trend: (trends.find((t) => t.instrument === 'phq-9') ?? trends[0])?.direction ?? null,
      risk_flags: records.filter((row) => (row.risk_flags as string[]).length > 0).length,
      overdue_count: late?.template_types_overdue.length ?? 0,
      trends,
    };
  });
}

/**
 * The monthly digest as it would be sent: the caseload's size and activity, what improved in the
 * last 30 days, and every client with an unread critical alert.
 */
export function digestPreview(db: Db, therapistId: number, at = new Date()): Fields {
  const zone = clinicianZone(db, therapistId);
  const on = todayIn(zone, at);
  const all = facts(db, therapistId);
  const weekAgo = addDays(on, -7);
  const monthAgo = addDays(on, -30);
  const improvedLately = all.filter((entry) => {
    const [type, series] = entry.phq9.length >= 2 ? (['phq-9', entry.phq9] as const) : (['gad-7', entry.gad7] as const);
    const last = series[series.length - 1];
    return (
      last !== undefined &&
      last.date >= monthAgo &&
      trendOf(
        instrumentById(type),
        series.map((point) => point.score),
      ) === 'IMPROVING'
    );
  });
  const critical = new Map<number, number>();
  for (const alert of listAlerts(db, therapistId)) {
    if (alert.severity !== 'CRITICAL' || alert.is_read || typeof alert.patient_id !== 'number') continue;
    critical.set(alert.patient_id, (critical.get(alert.patient_id) ?? 0) + 1);
  }
  const labels = new Map(all.map((entry) => [entry.client.id, labelOf(entry.client)]));
  return {
    period: at.toLocaleDateString('en-US', { month: 'long', year: 'numeric', timeZone: zone }),
    generatedAt: at.toISOString(),
    stats: {
      totalPatients: all.length,
      totalSessions7Days: all.reduce(
        (total, entry) => total + entry.sessions.filter((date) => date >= weekAgo && date <= on).length,
        0,
      ),
      totalAssessments: all.reduce((total, entry) => total + entry.rows.length, 0),
      criticalAlerts: [...critical.values()].reduce((a, b) => a + b, 0),
      improvements: improvedLately.length,
      overdueCount: overdueList(db, therapistId, on).length,
    },
    riskClients: [...critical.entries()]
      .filter(([id]) => labels.has(id))
      .map(([id, count]) => ({ patient_id: id, client_label: labels.get(id), alert_count: count })),
  };
}
