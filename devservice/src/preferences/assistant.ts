import type { Db } from '../db.js';
import { badRequest, type Fields } from '../http.js';

export const ORIENTATIONS = ['integrative', 'family-systems', 'cbt', 'trauma-informed', 'psychodynamic'] as const;
export const VERBOSITIES = ['concise', 'balanced', 'detailed'] as const;
/** "ask": the assistant asks before it rewrites text the clinician typed; "lock": it never does. */
export const NOTE_PROTECTION_MODES = ['off', 'ask', 'lock'] as const;
export const PERMISSIONS = [
  'history',
  'patient_context',
  'session_context',
  'documents',
  'assessments',
  'supervision_notes',
] as const;

export const MAX_TONE = 200;
export const MAX_MEMORY = 4000;

/** How the assistant behaves when the clinician has never saved a choice. */
export const ASSISTANT_DEFAULTS: Readonly<Fields> = {
  assistant_tone: 'calm, clinical, and collaborative',
  assistant_orientation: 'integrative',
  assistant_verbosity: 'balanced',
  assistant_memory: '',
  note_protection_mode: 'off',
  assistant_permissions: ['history', 'patient_context', 'session_context', 'documents'],
  auto_send_overdue: false,
  auto_mbc_enabled: true,
};

const oneOf = (allowed: readonly string[], message: string) => (value: unknown) =>
  typeof value === 'string' && allowed.includes(value) ? null : message;
const boolean = (label: string) => (value: unknown) =>
  typeof value === 'boolean' ? null : `"${label}" must be on or off.`;
const freeText = (max: number, message: string) => (value: unknown) =>
  typeof value === 'string' && value.trim().length <= max ? null : message;

/** Each assistant setting's rule; the general settings call applies the same ones. */
export const ASSISTANT_CHECKS: Record<string, (value: unknown) => string | null> = {
  assistant_tone: freeText(MAX_TONE, `The tone must be text of at most ${MAX_TONE} characters.`),
  assistant_orientation: oneOf(ORIENTATIONS, 'Choose an orientation from the list.'),
  assistant_verbosity: oneOf(VERBOSITIES, 'Choose a level of detail from the list.'),
  assistant_memory: freeText(MAX_MEMORY, `What Nuvo should remember must be at most ${MAX_MEMORY} characters.`),
  note_protection_mode: oneOf(NOTE_PROTECTION_MODES, 'Choose a note protection mode from the list.'),
  assistant_permissions: (value) =>
    Array.isArray(value) && value.every((item) => (PERMISSIONS as readonly unknown[]).includes(item))
      ? null
      : 'Choose what the assistant may read from the list.',
  auto_send_overdue: boolean('Auto-send overdue assessments'),
  auto_mbc_enabled: boolean('Measurement-based care'),
};

/**
 * The assistant settings a profile body carries, checked all together before anything is stored,
 * so one bad field leaves every setting as it was.
 */
export function assistantChanges(fields: Fields): Fields {
  const changes: Fields = {};
  for (const [key, check] of Object.entries(ASSISTANT_CHECKS)) {
    if (!(key in fields)) continue;
    const problem = check(fields[key]);
    if (problem) throw badRequest(problem);
    changes[key] = normalise(key, fields[key]);
  }
  return changes;
}

function normalise(key: string, value: unknown): unknown {
  if (key === 'assistant_tone') return (value as string).trim() || ASSISTANT_DEFAULTS.assistant_tone;
  if (key === 'assistant_memory') return (value as string).trim();
  // Kept in the list's own order, each once, whatever order the switches were clicked in.
  if (key === 'assistant_permissions') return PERMISSIONS.filter((p) => (value as unknown[]).includes(p));
  return value;
}

export function storeSettings(db: Db, therapistId: number, changes: Fields): void {
  const put = db.prepare(
    `INSERT INTO therapist_settings (therapist_id, key, value, updated_at) VALUES (?, ?, ?, ?)
     ON CONFLICT (therapist_id, key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at`,
  );
  const stamp = new Date().toISOString();
  for (const [key, value] of Object.entries(changes)) put.run(therapistId, key, JSON.stringify(value), stamp);
}

/** What GET "/settings" answers: stored keys over the assistant defaults, and the account's own stage and code. */
export function settingsAnswer(db: Db, therapistId: number, stored: Fields): Fields {
  const row = db.prepare('SELECT credential_type FROM therapists WHERE id = ?').get(therapistId) as
    { credential_type: string | null } | undefined;
  return {
    ...ASSISTANT_DEFAULTS,
    ...stored,
    // From the account itself, never from a stored key: the stage changes only through support review.
    credential_type: row?.credential_type ?? 'licensed',
  };
}

/** The clinician's saved assistant settings, each falling back to its default. */
export function assistantSettings(db: Db, therapistId: number): Fields {
  const rows = db
    .prepare(
      `SELECT key, value FROM therapist_settings WHERE therapist_id = ? AND key IN (${Object.keys(ASSISTANT_DEFAULTS)
        .map(() => '?')
        .join(', ')})`,
    )
    .all(therapistId, ...Object.keys(ASSISTANT_DEFAULTS)) as { key: string; value: string }[];
  const saved: Fields = {};
  for (const row of rows) {
    try {
      const value: unknown = JSON.parse(row.value);
      // A value stored before its rule existed is ignored rather than handed to the model.
      if (!ASSISTANT_CHECKS[row.key]?.(value)) saved[row.key] = value;
    } catch {
      // Unreadable: the default stands.
    }
  }
  return { ...ASSISTANT_DEFAULTS, ...saved };
}

/** The sentences of the assistant's instructions that come from the clinician's own settings. */
export function assistantStyle(settings: Fields): string {
  const lines = [
    `Tone: ${String(settings.assistant_tone)}.`,
    `Clinical orientation: ${String(settings.assistant_orientation)}.`,
    `Level of detail: ${String(settings.assistant_verbosity)}.`,
  ];
  if (settings.note_protection_mode === 'ask') lines.push('Ask before changing any text the clinician wrote.');
  if (settings.note_protection_mode === 'lock') lines.push('Never change text the clinician wrote; suggest instead.');
  const memory = typeof settings.assistant_memory === 'string' ? settings.assistant_memory.trim() : '';
  if (memory) lines.push(`The clinician asked you to remember: ${memory}`);
  return lines.join(' ');
}
