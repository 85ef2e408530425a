import { isInAppPath } from '../lib/links';

/** One row of "/patients/alerts". */
export interface AlertRow {
  id: number;
  alert_type?: string | null;
  title?: string | null;
  description?: string | null;
  severity?: string | null;
  patient_id?: number | string | null;
  client_name?: string | null;
  metric_value?: string | number | null;
  booking_request_id?: string | number | null;
  action_path?: string | null;
  mobile_action_path?: string | null;
  is_read?: boolean | number | null;
  created_at?: string | null;
}

/** A chart id worth linking to: a whole number above zero, as number or digits. */
function positiveId(value: unknown): string | null {
  const text = typeof value === 'number' ? String(value) : typeof value === 'string' ? value.trim() : '';
  if (!/^\d+$/.test(text) || Number(text) <= 0) return null;
  return String(Number(text));
}

const present = (value: unknown): string | null =>
  value === null || value === undefined || String(value).trim() === '' ? null : String(value);

/** An alert's own path, when it stays in the app and a chart it names has a real id. */
function usableOwnPath(path: unknown): string | null {
  if (!isInAppPath(path)) return null;
  for (const prefix of ['/patients/', '/m/clients/']) {
    if (path.startsWith(prefix)) {
      const id = path.slice(prefix.length).split(/[/?#]/, 1)[0];
      if (positiveId(id) === null) return null;
    }
  }
  return path;
}

/** The phone address of a desktop target: charts and the caseload live under "/m/clients". */
function mobileVariant(path: string): string {
  if (path === '/patients' || path.startsWith('/patients/') || path.startsWith('/patients?')) {
    return '/m/clients' + path.slice('/patients'.length);
  }
  return '/m' + path;
}

const RISK_WORDS = ['risk', 'safety', 'crisis', 'suicid', 'self harm', 'si', 'hi', 'harm', 'danger', 'unsafe'];
const MEASUREMENT_WORDS = ['assessment', 'measure', 'phq', 'gad', 'pcl', 'screening', 'outcome', 'overdue'];
const DOCUMENTATION_WORDS = ['unsigned', 'sign', 'signature', 'documentation', 'note', 'draft'];

/**
 * Words match at the start of a word ("suicid" finds "suicidal", "note" finds "notes"); the
 * two-letter abbreviations only as whole words, or "si" would find "session" and "hi" "this".
 */
function mentions(text: string, words: readonly string[]): boolean {
  return words.some((word) => {
    const escaped = word.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    const end = word.length <= 2 ? '(?![a-z0-9])' : '';
    return new RegExp(`(?<![a-z0-9])${escaped}${end}`).test(text);
  });
}

function goalFindingText(alert: AlertRow): string {
  return [alert.alert_type, alert.title, alert.description]
    .filter((part): part is string => typeof part === 'string')
    .join(' ')
    .toLowerCase()
    .replace(/[_-]/g, ' ');
}

/** Desktop destination of an alert without a usable path of its own. */
function computedDestination(alert: AlertRow, mobile: boolean): string {
  const id = positiveId(alert.patient_id);
  const chart = id ? `/patients/${id}` : null;
  const metric = present(alert.metric_value);
  const assessments = chart ? `${chart}?tab=assessments&focus=assessments` : '/outcomes';
  const risk = chart ? `${chart}?tab=safety&focus=safety` : '/patients?filter=risk';
  const inquiry = () => {
    const ref = metric ?? present(alert.booking_request_id);
    return ref ? `/front-desk?inquiry=${encodeURIComponent(ref)}` : '/front-desk';
  };

  switch (String(alert.alert_type ?? '').toUpperCase()) {
    case 'OVERDUE_ASSESSMENT':
    case 'ASSESSMENT_OVERDUE':
    case 'FOLLOW_UP_ASSESSMENT':
    case 'CLIENT_ASSESSMENT_COMPLETE':
      return assessments;
    case 'TREATMENT_PLAN_REVIEW_DUE':
      return chart ? `${chart}?tab=plan&focus=plan` : '/patients';
    case 'GFE_REISSUE_DUE':
    case 'CLIENT_ATTENDANCE_PATTERN':
    case 'COSIGN_RETURNED':
      return chart ?? '/patients';
    case 'CLIENT_MESSAGE_RISK':
      return id ? `/inbox?patient=${id}` : '/inbox';
    case 'CLIENT_FORM_RISK': {
      const tab = mobile ? 'docs' : 'documents';
      return chart ? `${chart}?tab=${tab}&focus=${tab}` : '/patients';
    }
    case 'CRISIS_WORKFLOW_OPEN':
      return chart ? `${chart}?tab=safety&focus=crisis` : '/patients';
    case 'RISK_REVIEW_DUE':
    case 'DETERIORATION':
      return risk;
    case 'INTAKE_INQUIRY':
    case 'CLIENT_INTAKE_CRISIS':
      return inquiry();
    case 'PHONE_CALLBACK':
      return id ? `/inbox?patient=${id}` : inquiry();
    case 'PHONE_VOICEMAIL':
      return '/front-desk?view=calls&filter=voicemail';
    case 'CLIENT_APPOINTMENT_REQUEST':
      return '/inbox';
    case 'INTAKE_LEAD':
    case 'INTAKE_LEAD_RISK':
      return '/front-desk';
    case 'ASSISTANT_PROPOSAL':
      return metric ? `/needs-you?proposal=${encodeURIComponent(metric)}` : '/needs-you';
    case 'ASSISTANT_PROPOSAL_DONE':
      return '/needs-you';
    case 'CLIENT_PAYMENT_RECEIVED':
    case 'CLIENT_PAYMENT_FAILED':
      return '/billing';
    case 'CLIENT_LATE_CANCEL':
      if (!id) return '/billing';
      return `/billing?client=${id}` + (metric ? `&late_cancel=${encodeURIComponent(metric)}` : '');
    case 'CLAIM_DENIAL':
      return '/claims?tab=denials';
    case 'COMPLIANCE_DUE':
      return '/compliance';
    case 'CREDENTIALING_CAQH_ATTESTATION_DUE':
    case 'CREDENTIALING_FOLLOW_UP_DUE':
    case 'CREDENTIALING_REVIEW_DUE':
      return '/credentialing';
    case 'COSIGN_PENDING':
      return '/practice-admin/supervision';
    case 'PRACTICE_INTAKE_OVERFLOW':
      return '/practice-admin/intake';
    case 'WORKFLOW_APPROVAL':
    case 'WORKFLOW_COMPLETE':
    case 'WORKFLOW_FAILED':
      return '/workflows';
    case 'GOAL_FINDING': {
      const text = goalFindingText(alert);
      if (mentions(text, RISK_WORDS)) return risk;
      if (mentions(text, MEASUREMENT_WORDS)) return assessments;
      if (mentions(text, DOCUMENTATION_WORDS)) return '/unsigned';
      return chart ?? '/outcomes';
    }
    default:
      return chart ?? '/outcomes';
  }
}

/**
 * Where opening an alert leads, before the console path map. The alert's own path is the
 * service's word and is followed only when it stays inside the app.
 */
export function alertDestination(alert: AlertRow, mobile: boolean): string {
  const own = usableOwnPath(mobile ? alert.mobile_action_path : alert.action_path);
  if (own) return own;
  const path = computedDestination(alert, mobile);
  return mobile ? mobileVariant(path) : path;
}

export function isUnread(alert: AlertRow): boolean {
  return !alert.is_read;
}
