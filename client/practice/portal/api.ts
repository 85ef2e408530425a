import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';
import type { PublicLink, PublicResult, Response } from '../../clinical/assessments';

/** A check-in the clinician sent: open until answered or past its expiry. */
export interface PortalCheckin {
  token: string;
  template_type: string;
  name: string;
  member_label: string | null;
  created_at: string;
  expires_at: string;
  completed_at: string | null;
  expired: boolean;
  total_score: number | string | null;
  severity_level: string | null;
}

export interface ScorePoint {
  date: string;
  score: number;
}

/** One instrument's scores, oldest first. */
export interface InstrumentTrend {
  template_type: string;
  name: string;
  higher_is_better: boolean;
  points: ScorePoint[];
}

export interface PortalCheckins {
  assessments: PortalCheckin[];
  trends: InstrumentTrend[];
}

export type OpenCheckin = PublicLink & { token: string; template_type: string; expires_at: string };

export const portalKeys = {
  checkins: ['client-portal', 'assessments'] as const,
  checkin: (token: string) => ['client-portal', 'assessments', token] as const,
};

const asClient = { realm: 'client' as const };

export function fetchCheckins(signal?: AbortSignal): Promise<PortalCheckins> {
  return getJson<PortalCheckins>('/client-portal/assessments', { ...asClient, fallback: phrase('Check-in unavailable'), signal });
}

export function fetchCheckin(token: string, signal?: AbortSignal): Promise<OpenCheckin> {
  return getJson<OpenCheckin>(`/client-portal/assessments/${encodeURIComponent(token)}`, {
    ...asClient,
    fallback: phrase('Check-in unavailable'),
    signal,
  });
}

export function submitCheckin(token: string, responses: Response[]): Promise<PublicResult> {
  return sendJson<PublicResult>(
    'POST',
    `/client-portal/assessments/${encodeURIComponent(token)}`,
    { responses },
    {
      ...asClient,
      fallback: phrase('Could not save your check-in.'),
    },
  );
}
