import { getJson, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';

export interface PracticeRecord {
  id?: number;
  name?: string | null;
  logo_url?: string | null;
  mission?: string | null;
  values_text?: string | null;
  member_count?: number | null;
  settings_json?: Record<string, unknown> | string | null;
}

export interface UtilizationRow {
  first_name?: string | null;
  last_name?: string | null;
  patient_count?: number | null;
  caseload_target?: number | null;
  sessions_this_week?: number | null;
  accepting_new_clients?: boolean | null;
  at_capacity?: boolean | null;
}

export interface PracticeDashboard {
  total_members?: number | null;
  total_patients?: number | null;
  capacity?: {
    turning_work_away?: boolean | null;
    clinicians_with_capacity?: number | null;
    clinicians_at_capacity?: number | null;
    open_intakes?: number | null;
    waitlisted?: number | null;
  } | null;
  clinician_utilization?: UtilizationRow[] | null;
}

export interface IntakeItem {
  id: number;
  prospect_name?: string | null;
  prospect_contact?: string | null;
  presenting_concern?: string | null;
  insurance?: string | null;
  status?: string | null;
  assigned_to?: number | null;
  assigned_full_name?: string | null;
  prospect_state?: string | null;
  inquiry_id?: number | null;
}

export interface OperationDraft {
  id: number;
  category?: string | null;
  action_type?: string | null;
  title?: string | null;
  summary?: string | null;
  payload?: { message?: string | null } | null;
}

export interface PendingCosign {
  session_id?: number;
  id?: number;
  display_name?: string | null;
  client_name?: string | null;
  client_id?: string | null;
  clinician_name?: string | null;
  cosigner_name?: string | null;
  session_date?: string | null;
}

export interface Member {
  therapist_id: number;
  full_name?: string | null;
  email?: string | null;
  invite_email?: string | null;
  role?: string | null;
  account_type?: string | null;
  credential_type?: string | null;
  status?: string | null;
  confidentiality_acknowledged_at?: string | null;
  readiness?: { completed?: number | null; total?: number | null; missing?: { key?: string; label?: string | null }[] | null } | null;
}

export const consoleKeys = {
  practice: ['practice', 'record'] as const,
  dashboard: ['practice', 'dashboard'] as const,
  inquiries: ['practice', 'new-inquiries'] as const,
  brief: ['practice', 'brief'] as const,
  actions: ['practice', 'ops-actions'] as const,
  intakes: ['practice', 'intakes'] as const,
  cosigns: ['practice', 'cosigns'] as const,
  members: ['practice', 'members'] as const,
};

const list = <T>(body: unknown, key: string): T[] => {
  const value = Array.isArray(body) ? body : (body as Record<string, unknown> | null)?.[key];
  return Array.isArray(value) ? (value as T[]) : [];
};

export const fetchPractice = () => getJson<PracticeRecord | null>('/practice', { fallback: phrase('Could not load admin console.') });
export const fetchDashboard = () =>
  getJson<PracticeDashboard | null>('/practice/dashboard', { fallback: phrase("Could not load today's practice figures.") });
export const fetchBrief = () =>
  getJson<{ text?: string | null; source?: string | null } | null>('/practice/ai/brief', { fallback: phrase('Could not load the brief.') });
export const fetchActions = async () =>
  list<OperationDraft>(await getJson('/practice/ops/actions', { fallback: phrase('Could not load operation drafts.') }), 'actions');
export const fetchIntakes = async () =>
  list<IntakeItem>(await getJson('/practice/intakes', { fallback: phrase('Could not load the intake queue.') }), 'intakes');
export const fetchCosigns = async () =>
  list<PendingCosign>(await getJson('/practice/cosigns', { fallback: phrase('Could not load pending co-signs.') }), 'pending');

/** How many booking requests are new: the service's count when it gives one, else the list's length. */
export const fetchNewInquiryCount = async (): Promise<number> => {
  const body = await getJson<unknown>('/front-desk/inquiries?status=new', { fallback: phrase('Could not load booking requests.') });
  const count = (body as { count?: unknown } | null)?.count;
  return typeof count === 'number' && Number.isFinite(count) ? count : list(body, 'inquiries').length;
};

const cosignPath = (session: number, action: 'cosign' | 'reject') => `/practice/cosigns/${encodeURIComponent(String(session))}/${action}`;

export const returnNote = (session: number, note: string) =>
  sendJson('POST', cosignPath(session, 'reject'), { note }, { fallback: phrase('Could not request changes.') });

export const fetchMembers = async () =>
  list<Member>(await getJson('/practice/members', { fallback: phrase('Could not load the team.') }), 'members');
export const recordAcknowledgment = (therapistId: number) =>
  sendJson('POST', `/practice/members/${encodeURIComponent(String(therapistId))}/confidentiality-ack`, undefined, {
    fallback: phrase('Could not record acknowledgment.'),
  });

export interface ActivityEvent {
  id?: number;
  created_at?: string | null;
  event_type?: string | null;
  message?: string | null;
  status?: string | null;
  actor_name?: string | null;
}

export interface SeatUsage {
  seats?: number | null;
  used?: number | null;
  invitations?: { id: number; email?: string | null; role?: string | null; created_at?: string | null }[] | null;
}

export interface Invitation {
  practice_name?: string | null;
  email?: string | null;
  role?: string | null;
  seats_left?: number | null;
  account_exists?: boolean | null;
}

export const moreKeys = {
  seats: ['practice', 'seats'] as const,
  activity: ['practice', 'activity'] as const,
  invitation: (token: string) => ['practice', 'invitation', token] as const,
};

export const fetchSeats = () => getJson<SeatUsage | null>('/practice/seats', { fallback: phrase('Could not load the team.') });
export const fetchActivity = async () =>
  list<ActivityEvent>(await getJson('/practice/admin/activity', { fallback: phrase('Could not load the activity log.') }), 'events');
export const sendInvite = (email: string, role: string) =>
  sendJson<{ invite_url?: string | null }>('POST', '/practice/invite', { email, role }, { fallback: phrase('Could not send invite.') });
export const revokeSeat = (therapistId: number) =>
  sendJson('DELETE', `/practice/members/${encodeURIComponent(String(therapistId))}`, undefined, {
    fallback: phrase('Could not revoke seat.'),
  });

export const createIntake = (fields: Record<string, string>) =>
  sendJson('POST', '/practice/intakes', fields, { fallback: phrase('Could not create intake.') });
export const assignIntake = (id: number, assignedTo: number, overrideReason?: string) =>
  sendJson<{ patient_id?: number | null; patient?: { id?: number } | null }>(
    'POST',
    `/practice/intakes/${encodeURIComponent(String(id))}/assign`,
    overrideReason ? { assigned_to: assignedTo, override_reason: overrideReason } : { assigned_to: assignedTo },
    { fallback: phrase('Could not assign intake.') },
  );

export const fetchInvitation = (token: string) =>
  getJson<Invitation | null>(`/practice/invite/${encodeURIComponent(token)}`, {
    fallback: phrase('This invitation is no longer available.'),
  });
export const joinPractice = (token: string, body?: Record<string, string>) =>
  sendJson<{ joined?: { role?: string | null } | null; signed_in?: boolean }>(
    'POST',
    `/practice/join/${encodeURIComponent(token)}`,
    body ?? {},
    {
      fallback: phrase('Could not accept this invitation.'),
    },
  );
