export const BUCKETS = ['direct', 'relational', 'advocacy', 'live_supervision', 'case_supervision', 'training', 'other'] as const;
export type Bucket = (typeof BUCKETS)[number];
export type Period = 'this_day' | 'this_week' | 'this_month' | 'this_year' | 'all_time';

export interface HoursCategory {
  id: number;
  name: string;
  bucket: Bucket;
  goal_hours: number | null;
  goal_type: 'min' | 'max' | null;
  rollup: boolean;
  sort_order: number;
}

export const SITE_COLORS = ['teal', 'indigo', 'rose', 'amber', 'violet', 'emerald', 'sky', 'orange'] as const;
export type SiteColor = (typeof SITE_COLORS)[number];

/** A practicum or placement site the hours were earned at. */
export interface HoursSite {
  id: number;
  name: string;
  color: SiteColor;
  start_date: string | null;
}

export interface SiteTotal {
  site_id: number;
  logged: number;
  /** Hours dated before the site began: not in its total. */
  before_start: number;
}

export interface PeriodTotals {
  perBucket: { bucket: Bucket; logged: number }[];
  perCategory: (HoursCategory & { logged: number })[];
  perSite?: SiteTotal[];
}

export interface Insight {
  kind: 'behind' | 'on_track' | 'projected' | 'pace_unknown' | 'met' | (string & {});
  message: string;
  category_id?: number | null;
  remaining?: number;
  projected_finish?: string | null;
  per_day?: number | null;
}

/** The fields an edit changes, as the history keeps them. */
export interface TrackedFields {
  entry_date?: string;
  category_id?: number;
  site_id?: number | null;
  hours?: number;
  title?: string;
  note?: string;
  provider?: string;
  start_time?: string | null;
  end_time?: string | null;
}

export interface HistoryItem {
  change_type: string;
  before: TrackedFields | null;
  after: TrackedFields | null;
  changed_at?: string;
  changed_by_name?: string | null;
}

export interface ShareLink {
  id: number;
  label: string;
  token: string;
  expires_at: string;
}

export interface HoursEntry {
  id: number;
  entry_date: string;
  category_id: number;
  hours: number;
  title: string;
  note: string;
  provider: string;
  start_time: string | null;
  end_time: string | null;
  source: string | null;
  source_ref: string | null;
  site_id?: number | null;
  site_name?: string | null;
}

export interface HoursProfile {
  today?: string;
  categories: HoursCategory[];
  totals: Record<Period, PeriodTotals> & { entry_count: number };
  recent: HoursEntry[];
  share_links: ShareLink[];
  submissions?: Submission[];
  insights?: Insight[];
  sites?: HoursSite[];
  target_completion_date?: string | null;
}

/** What a new entry sends. */
export interface EntryFields {
  entry_date: string;
  category_id: number;
  hours: number;
  title?: string;
  note?: string;
  provider?: string;
  start_time?: string;
  end_time?: string;
  source?: string;
  source_ref?: string;
  site_id?: number | null;
}

export interface ImportLogRow {
  entry_date: string;
  hours: number;
  title: string;
  note: string;
  suggested_category_id: number | null;
  suggested_category_name: string;
  suggested_site_id?: number | null;
  suggested_site_name?: string;
}

export interface ImportSummaryRow {
  source_category: string;
  source_total: number;
  already_logged: number;
  suggested_category_id: number | null;
  delta: number;
}

export type ImportResult =
  | { mode: 'log'; rows: ImportLogRow[]; skipped: { line: number; text: string; reason: string }[]; delimiter?: string }
  | { mode: 'summary'; as_of_date: string; rows: ImportSummaryRow[] };

export interface PublicShare {
  therapist_name: string;
  label: string;
  generated_at: string;
  expires_at: string;
  totals: {
    bucket: Bucket;
    all_time: number;
    this_month: number;
    categories: { id: number; name: string; goal_hours: number | null; goal_type: 'min' | 'max' | null; logged: number }[];
  }[];
  /** Hours per practicum site; absent from services that do not break totals down by site. */
  sites?: SiteBreakdown[];
}

export interface SiteBreakdown {
  name: string;
  color: string;
  start_date: string | null;
  archived: boolean;
  all_time: number;
  this_month: number;
  /** Hours dated before the site began: kept in the log, not counted toward the site. */
  before_start: number;
}

/** An entry deleted from the log, as it stood when deleted; its history stays readable. */
export interface DeletedEntry {
  entry_id: number;
  deleted_at: string;
  deleted_by_name?: string | null;
  entry: TrackedFields;
}

export interface HoursCall {
  id: number;
  call_date: string;
  minutes: number;
  direction: 'outbound' | 'inbound';
  note: string;
  client_label: string;
  counts: boolean;
}

export interface CallsAnswer {
  threshold?: number;
  calls: HoursCall[];
  counted_hours: number;
  counted_count: number;
  uncounted_minutes: number;
  uncounted_count: number;
}

export interface Submission {
  id: number;
  label: string;
  cadence_label: string;
  next_due: string;
  days_until_due: number;
  urgency: string;
}

/** What every hours dialog is given: the log's categories and today, and what to do after. */
export interface HoursDialogProps {
  opened: boolean;
  today: string;
  categories: HoursCategory[];
  sites?: HoursSite[];
  onClose(): void;
  onSaved(): void;
}

/** What the service heard in a voice log: a proposal the clinician confirms in the log form. */
export interface VoiceProposal {
  entry_date: string;
  hours: number | null;
  suggested_category_id: number | null;
  suggested_site_id: number | null;
  title: string;
}
