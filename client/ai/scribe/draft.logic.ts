import { readClinicalText, removeClinicalText, writeClinicalTextLeniently } from '../../core/lib/clinicalStorage';

export const DRAFT_PREFIX = 'nuvo.workspaceDraft';
export const DRAFT_TTL_MS = 7 * 24 * 60 * 60 * 1000;

export interface WorkspaceDraft {
  form: Record<string, unknown>;
  sessionType: string;
  captureMode: string;
  transcriptRetention: string;
  transcriptRetentionReason: string;
  output: Record<string, string> | null;
  editableOutput: Record<string, string> | null;
  activeTab: string;
  linkedPatientId: number | null;
  newClientId: string;
  savedAt: string;
  scribeOrigin?: boolean;
  /** The last raw stream, so a reload during generation shows what had arrived. */
  streamed?: string;
}

/** One draft per clinician and chart, so two people on one machine never see each other's. */
export function draftKey(clinicianId: number | null | undefined, patientId: number | null | undefined): string {
  return `${DRAFT_PREFIX}:${clinicianId ?? 'anon'}:${patientId ?? 'new'}`;
}

const isDraft = (value: unknown): value is WorkspaceDraft =>
  value !== null &&
  typeof value === 'object' &&
  typeof (value as WorkspaceDraft).savedAt === 'string' &&
  typeof (value as WorkspaceDraft).form === 'object';

const ageOf = (draft: WorkspaceDraft, now: number) => now - new Date(draft.savedAt).getTime();

/** The local copy, unless it is unreadable or older than 7 days (then it is deleted). */
export function readLocalDraft(key: string, now = Date.now()): WorkspaceDraft | null {
  const raw = readClinicalText(key);
  if (raw === null) return null;
  let draft: unknown;
  try {
    draft = JSON.parse(raw);
  } catch {
    draft = null;
  }
  if (!isDraft(draft) || !(ageOf(draft, now) <= DRAFT_TTL_MS)) {
    removeClinicalText(key);
    return null;
  }
  return draft;
}

export function writeLocalDraft(key: string, draft: WorkspaceDraft): void {
  writeClinicalTextLeniently(key, JSON.stringify(draft));
}

export function removeLocalDraft(key: string): void {
  removeClinicalText(key);
}

export type Restored = { draft: WorkspaceDraft; offline: boolean; push: boolean } | null;

/**
 * Which copy opens: the newer by its own time. A local copy that wins (or the only one) is
 * pushed to the cloud; with the cloud unreachable, the local copy opens as it is.
 */
export function chooseDraft(
  local: WorkspaceDraft | null,
  cloud: { draft: WorkspaceDraft; savedAt: string } | null | 'unreachable',
): Restored {
  if (cloud === 'unreachable') return local ? { draft: local, offline: true, push: false } : null;
  if (!cloud) return local ? { draft: local, offline: true, push: true } : null;
  if (!local) return { draft: cloud.draft, offline: false, push: false };
  const localTime = new Date(local.savedAt).getTime();
  const cloudTime = new Date(cloud.draft.savedAt || cloud.savedAt).getTime();
  return localTime > cloudTime ? { draft: local, offline: true, push: true } : { draft: cloud.draft, offline: false, push: false };
}

const filled = (value: unknown): boolean =>
  typeof value === 'string' ? value.trim() !== '' : Array.isArray(value) ? value.length > 0 : false;

/** Worth keeping: any typed content, or a generated output. Defaults alone are not a draft. */
export function hasContent(
  form: Record<string, unknown>,
  output: Record<string, string> | null,
  defaults: Record<string, unknown>,
): boolean {
  if (output && Object.values(output).some((text) => text.trim() !== '')) return true;
  return Object.entries(form).some(([key, value]) => filled(value) && JSON.stringify(value) !== JSON.stringify(defaults[key]));
}
