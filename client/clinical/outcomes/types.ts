import type { CurrentRisk } from '../../core/ui/currentRisk';
import type { Trend } from '../assessments';

export interface MeasureProgress {
  count: number;
  baseline: number | null;
  current: number | null;
  severity: string | null;
  color: string | null;
  trend: Trend;
  provisionalPtsd?: boolean;
  clusters?: Record<string, number> | null;
  /** PHQ-9 only: item 9 of the latest administration, 0 to 3. */
  item9?: number | null;
}

export interface TimelineEntry {
  date: string;
  phq9?: number;
  gad7?: number;
  pcl5?: number;
  phq9_severity?: string;
  gad7_severity?: string;
}

export interface ClientProgress {
  phq9: MeasureProgress;
  gad7: MeasureProgress;
  pcl5: MeasureProgress;
  timeline: TimelineEntry[];
  totalAssessments: number;
  byMember: Record<string, Record<string, MeasureProgress & { timeline: { date: string; score: number }[] }>>;
}

export interface NonResponder {
  patient_id: number;
  client_label: string;
  baseline_score: number;
  latest_score: number;
  percent_change: number | null;
  assessments_count: number;
}

export interface PracticeStats {
  /** Active clients with at least one score; the rates are over them. */
  activeClients: number;
  /** Every active client, scored or not. */
  caseloadClients?: number;
  /** Clients to review (non-responding or with an unread critical alert), each counted once. */
  needsReview?: number;
  improvements: number;
  nonResponders: NonResponder[];
  criticalAlerts: number;
  totalAssessments: number;
  avgPhq9: number | null;
  avgGad7: number | null;
  phq9Count: number;
  gad7Count: number;
  remissionRate: number | null;
  avgSessionsToRemission: number | null;
  phq9Distribution: Record<string, number>;
}

export interface OutcomeAlert {
  id: number;
  patient_id: number | null;
  client_label?: string | null;
  severity: string;
  alert_type: string;
  title: string;
  description: string;
  created_at: string;
  is_read: boolean;
}

export interface OverdueReminder {
  patient_id: number;
  client_label?: string;
  days_overdue: number | null;
  template_types_overdue: string[];
}

export interface CaseloadRow {
  patient_id: number;
  client_label?: string;
  phq9_latest: number | null;
  phq9_severity: string | null;
  phq9_color: string | null;
  gad7_latest: number | null;
  gad7_severity: string | null;
  gad7_color: string | null;
  last_assessed: string | null;
  days_since_assessment: number | null;
  has_critical_alert: boolean;
  never_assessed: boolean;
  trend: string | null;
  risk_flags: number;
  overdue_count: number;
  /** The service's one current risk; null is "Not assessed". */
  current_risk?: CurrentRisk | null;
}

export interface Adherence {
  adherence_rate: number | null;
  sessions_with_mbc: number;
  total_sessions: number;
}

/** The monthly digest as the service would send it. */
export interface DigestPreview {
  period: string;
  generatedAt: string;
  stats: {
    totalPatients: number;
    totalSessions7Days: number;
    totalAssessments: number;
    criticalAlerts: number;
    improvements: number;
    overdueCount: number;
  };
  riskClients: ({ patient_id: number; alert_count: number } & ClientLabelFields)[];
}

/** The fields a client's name may arrive in, in the order they are preferred. */
export interface ClientLabelFields {
  client_label?: string | null;
  display_name?: string | null;
  client_name?: string | null;
  patient_name?: string | null;
  client_id?: string | null;
}

export type SupervisionNoteType = 'observation' | 'recommendation' | 'concern';

/** A note on a client's course, written to take to supervision. */
export interface SupervisionNote {
  id: number;
  note_type: SupervisionNoteType;
  note_text: string;
  author_name: string;
  created_at: string;
}
