/** One memory text as the service keeps it. */
export interface MemoryRow {
  memory_md: string;
  last_dreamed_at: string | null;
  updated_at: string | null;
}

export interface ClientMemory extends MemoryRow {
  patient_id: number;
  display_name: string | null;
  client_id: string | null;
}

export interface ConversationSummary {
  id: number;
  summary: string;
  created_at: string | null;
}

export interface MemoryOverview {
  /** Null when the answer does not say; the page then reads the clinician record. */
  enabled: boolean | null;
  therapist: MemoryRow | null;
  patients: ClientMemory[];
  conversations: ConversationSummary[];
}

export interface PatientMemoryAnswer {
  enabled: boolean;
  memory: MemoryRow | null;
}

const isObject = (value: unknown): value is Record<string, unknown> => value !== null && typeof value === 'object' && !Array.isArray(value);
const textOrNull = (value: unknown): string | null => (typeof value === 'string' && value !== '' ? value : null);
const positiveId = (value: unknown): number | null => {
  const n = typeof value === 'string' && /^\d+$/.test(value) ? Number(value) : value;
  return typeof n === 'number' && Number.isSafeInteger(n) && n > 0 ? n : null;
};

export function readRow(value: unknown): MemoryRow | null {
  if (!isObject(value) || typeof value.memory_md !== 'string') return null;
  return {
    memory_md: value.memory_md,
    last_dreamed_at: textOrNull(value.last_dreamed_at),
    updated_at: textOrNull(value.updated_at),
  };
}

/**
 * The overview, with rows the page cannot act on left out: a client memory without a client id
 * could not be forgotten, and a summary without an id could not either.
 */
export function readOverview(answer: unknown): MemoryOverview {
  const body = isObject(answer) ? answer : {};
  const patients: ClientMemory[] = [];
  for (const item of Array.isArray(body.patients) ? body.patients : []) {
    const row = readRow(item);
    const id = isObject(item) ? positiveId(item.patient_id) : null;
    if (!row || id === null) continue;
    const entry = item as Record<string, unknown>;
    patients.push({ ...row, patient_id: id, display_name: textOrNull(entry.display_name), client_id: textOrNull(entry.client_id) });
  }
  const conversations: ConversationSummary[] = [];
  for (const item of Array.isArray(body.conversations) ? body.conversations : []) {
    if (!isObject(item)) continue;
    const id = positiveId(item.id);
    if (id === null || typeof item.summary !== 'string') continue;
    conversations.push({ id, summary: item.summary, created_at: textOrNull(item.created_at) });
  }
  return {
    enabled: typeof body.enabled === 'boolean' ? body.enabled : null,
    therapist: readRow(body.therapist),
    patients,
    conversations,
  };
}

/** Memory counts as on unless the service says it is off, as the setting defaults to on. */
export function readPatientMemory(answer: unknown): PatientMemoryAnswer {
  const body = isObject(answer) ? answer : {};
  return { enabled: body.enabled !== false, memory: readRow(body.memory) };
}

/** A memory that holds only blank space has nothing to show, so it counts as not built yet. */
export function hasMemory(row: MemoryRow | null): row is MemoryRow {
  return row !== null && row.memory_md.trim() !== '';
}

/**
 * Whether memory is on: what the overview says, else the clinician record's setting, else on
 * (the setting's default).
 */
export function memoryOn(overview: boolean | null | undefined, record: unknown): boolean {
  if (typeof overview === 'boolean') return overview;
  return record !== false;
}
