import { phrase } from '../../i18n';

export const ORIENTATIONS: [string, string][] = [
  ['integrative', phrase('Integrative')],
  ['family-systems', phrase('Family systems')],
  ['cbt', phrase('CBT')],
  ['trauma-informed', phrase('Trauma-informed')],
  ['psychodynamic', phrase('Psychodynamic')],
];
export const VERBOSITIES: [string, string][] = [
  ['concise', phrase('Concise')],
  ['balanced', phrase('Balanced')],
  ['detailed', phrase('Detailed')],
];
export const NOTE_PROTECTION: [string, string][] = [
  ['off', phrase('Off: Nuvo may revise any part of a draft')],
  ['ask', phrase('Ask before changing text I wrote')],
  ['lock', phrase('Never change text I wrote')],
];
export const PERMISSIONS: [string, string][] = [
  ['history', phrase('Chat history')],
  ['patient_context', phrase('Patient context')],
  ['session_context', phrase('Session context')],
  ['documents', phrase('Documents')],
  ['assessments', phrase('Assessments')],
  ['supervision_notes', phrase('Supervision notes')],
];

export interface AssistantSettings {
  assistant_tone: string;
  assistant_orientation: string;
  assistant_verbosity: string;
  assistant_memory: string;
  note_protection_mode: string;
  assistant_permissions: string[];
  auto_send_overdue: boolean;
  auto_mbc_enabled: boolean;
}

export const ASSISTANT_DEFAULTS: AssistantSettings = {
  assistant_tone: 'calm, clinical, and collaborative',
  assistant_orientation: 'integrative',
  assistant_verbosity: 'balanced',
  assistant_memory: '',
  note_protection_mode: 'off',
  assistant_permissions: ['history', 'patient_context', 'session_context', 'documents'],
  auto_send_overdue: false,
  auto_mbc_enabled: true,
};

const known = (pairs: [string, string][], value: unknown) => (pairs.some(([v]) => v === value) ? (value as string) : undefined);

/**
 * The form's values: each field from the settings answer, else from the clinician record, else the
 * default. A value the form cannot show (an unknown orientation, a switch that is not a boolean)
 * falls through to the next source rather than being shown as something it is not.
 */
export function readAssistantSettings(...sources: (Record<string, unknown> | null | undefined)[]): AssistantSettings {
  const first = <T>(read: (source: Record<string, unknown>) => T | undefined, fallback: T): T => {
    for (const source of sources) {
      const value = source ? read(source) : undefined;
      if (value !== undefined) return value;
    }
    return fallback;
  };
  const text = (key: keyof AssistantSettings) => (s: Record<string, unknown>) =>
    typeof s[key] === 'string' ? (s[key] as string) : undefined;
  const flag = (key: keyof AssistantSettings) => (s: Record<string, unknown>) =>
    typeof s[key] === 'boolean' ? (s[key] as boolean) : undefined;
  const d = ASSISTANT_DEFAULTS;
  return {
    assistant_tone: first(text('assistant_tone'), d.assistant_tone),
    assistant_orientation: first((s) => known(ORIENTATIONS, s.assistant_orientation), d.assistant_orientation),
    assistant_verbosity: first((s) => known(VERBOSITIES, s.assistant_verbosity), d.assistant_verbosity),
    assistant_memory: first(text('assistant_memory'), d.assistant_memory),
    note_protection_mode: first((s) => known(NOTE_PROTECTION, s.note_protection_mode), d.note_protection_mode),
    assistant_permissions: first(
      (s) =>
        Array.isArray(s.assistant_permissions)
          ? PERMISSIONS.map(([p]) => p).filter((p) => (s.assistant_permissions as unknown[]).includes(p))
          : undefined,
      d.assistant_permissions,
    ),
    auto_send_overdue: first(flag('auto_send_overdue'), d.auto_send_overdue),
    auto_mbc_enabled: first(flag('auto_mbc_enabled'), d.auto_mbc_enabled),
  };
}

/** What the rule types are called; a type this version does not know shows under its own name. */
export const RULES: Record<string, [string, string]> = {
  appointment_reminder: [phrase('Appointment Reminders'), phrase('Draft reminders before scheduled sessions')],
  missed_session_checkin: [phrase('Missed Session Check-in'), phrase('Draft a check-in after a no-show')],
  assessment_overdue: [phrase('Overdue Assessment Follow-up'), phrase('Draft follow-ups when assessments are overdue')],
  stalled_case: [phrase('Stalled Case Alerts'), phrase('Flag clients with no recent sessions')],
};

export const STATUSES: Record<string, [string, string]> = {
  pending_approval: [phrase('Needs review'), 'yellow'],
  sent: [phrase('Sent'), 'teal'],
  cancelled: [phrase('Dismissed'), 'gray'],
};

export interface OutreachRule {
  id: number;
  rule_type: string;
  enabled: boolean;
  actions_7d: number;
}

export interface OutreachEntry {
  id: number;
  patient_name?: string | null;
  message_body?: string | null;
  message_preview?: string | null;
  outreach_type?: string | null;
  status?: string | null;
  created_at?: string | null;
}

export const REVIEW_SHOWN = 5;
export const RECENT_SHOWN = 10;

/** The log split the way the card shows it: drafts waiting for a decision, and what was decided. */
export function splitLog(entries: readonly OutreachEntry[]): { review: OutreachEntry[]; recent: OutreachEntry[] } {
  const review = entries.filter((e) => e.status === 'pending_approval');
  const recent = entries.filter((e) => e.status !== 'pending_approval');
  return { review: review.slice(0, REVIEW_SHOWN), recent };
}

/** The text of a drafted message: the whole body when the service sent it, else its preview. */
export const messageOf = (entry: OutreachEntry) => entry.message_body || entry.message_preview || '';
