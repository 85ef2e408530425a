import type { Db } from '../db.js';
import { ApiError, type Fields } from '../http.js';
import type { PortalChart } from './charts.js';
import { instrumentById } from '../assessments/scoring.js';
import { answerLink, type LinkRow, linkView } from '../assessments/links.js';
import { recordsOf, rowsOfPatient } from '../assessments/store.js';

/**
 * The portal's check-ins are the chart's assessment links, seen by the signed-in client. The
 * link's own token is kept only as a digest and travels by text or e-mail; inside the portal the
 * client is already known, so a link is named by its id and opened only for the active chart.
 */

export const CHECKIN_UNAVAILABLE = 'Check-in unavailable';

const now = () => new Date().toISOString();

function nameOf(type: string): string {
  return instrumentById(type)?.name ?? type.toUpperCase();
}

/** Open, completed and expired check-ins, and every instrument's scores over time. */
export function portalCheckins(db: Db, chart: PortalChart): Fields {
  const links = db
    .prepare(
      'SELECT * FROM assessment_links WHERE patient_id = ? AND revoked_at IS NULL ORDER BY created_at DESC, id DESC',
    )
    .all(chart.patientId) as LinkRow[];
  const at = now();
  const records = recordsOf(rowsOfPatient(db, chart.patientId));
  const byLink = (link: LinkRow) => records.find((r) => r.id === link.assessment_id);
  const assessments = links.map((link) => {
    const record = link.completed_at ? byLink(link) : undefined;
    return {
      token: String(link.id),
      template_type: link.template_type,
      name: nameOf(link.template_type),
      member_label: link.member_label,
      created_at: link.created_at,
      expires_at: link.expires_at,
      completed_at: link.completed_at,
      expired: !link.completed_at && link.expires_at < at,
      total_score: record?.total_score ?? null,
      severity_level: record?.severity_level ?? null,
    };
  });
  const series = new Map<string, { date: string; score: number }[]>();
  for (const record of records) {
    if (typeof record.total_score !== 'number') continue;
    const type = String(record.template_type);
    series.set(type, [
      ...(series.get(type) ?? []),
      { date: String(record.administered_at), score: record.total_score },
    ]);
  }
  const trends = [...series].map(([type, points]) => ({
    template_type: type,
    name: nameOf(type),
    higher_is_better: instrumentById(type)?.higherIsBetter === true,
    points,
  }));
  return { assessments, trends };
}

/** A check-in of the active chart that can still be answered, or the sentence why not. */
function openCheckin(db: Db, chart: PortalChart, token: string): LinkRow {
  const id = /^\d{1,15}$/.test(token) ? Number(token) : null;
  const link =
    id === null
      ? undefined
      : (db.prepare('SELECT * FROM assessment_links WHERE id = ? AND patient_id = ?').get(id, chart.patientId) as
          LinkRow | undefined);
  // Another chart's check-in is refused exactly as a missing one, so ids reveal nothing.
  if (!link || link.revoked_at) throw new ApiError(404, CHECKIN_UNAVAILABLE);
  if (link.completed_at) throw new ApiError(410, 'This check-in has already been completed.');
  if (link.expires_at < now()) throw new ApiError(410, 'This check-in has expired. Ask your clinician for a new one.');
  return link;
}

export function portalCheckinView(db: Db, chart: PortalChart, token: string): Fields {
  const link = openCheckin(db, chart, token);
  const instrument = instrumentById(link.template_type);
  if (!instrument) throw new ApiError(404, CHECKIN_UNAVAILABLE);
  return { token, template_type: link.template_type, expires_at: link.expires_at, ...linkView(link, instrument) };
}

export function submitPortalCheckin(db: Db, chart: PortalChart, token: string, responses: unknown): Fields {
  return db.transaction(() => answerLink(db, openCheckin(db, chart, token), chart.therapistId, responses))();
}
