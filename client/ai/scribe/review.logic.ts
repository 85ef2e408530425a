import { phrase } from '../../core/i18n';

export type Retention = 'draft_only' | 'private_process_note' | 'until_signed' | 'retained';
export type CaptureMode = 'type' | 'dictate' | 'live' | 'upload';

export const RETENTION_CHOICES: readonly { value: Retention; label: string }[] = [
  { value: 'draft_only', label: phrase('Discard verbatim transcript') },
  { value: 'private_process_note', label: phrase('Keep as private process note') },
  { value: 'until_signed', label: phrase('Keep until note is signed') },
  { value: 'retained', label: phrase('Retain with a reason') },
];

export type RetentionStep =
  | { kind: 'none' }
  | { kind: 'process_note'; body: { body: string; source: string; summary: string; session_id: number } }
  | {
      kind: 'transcript';
      body: { body: string; source: string; retention_mode: Retention; retention_reason: string; session_id: number };
    };

export const summaryOf = (text: string) => text.replace(/\s+/g, ' ').trim().slice(0, 240);

/** What saving does with a verbatim transcript; nothing at all when there is none. */
export function retentionStep(
  choice: Retention,
  transcript: string,
  captureMode: CaptureMode,
  reason: string,
  sessionId: number,
): RetentionStep {
  if (!transcript.trim() || choice === 'draft_only') return { kind: 'none' };
  if (choice === 'private_process_note')
    return {
      kind: 'process_note',
      body: { body: transcript, source: `session_transcript_${captureMode}`, summary: summaryOf(transcript), session_id: sessionId },
    };
  const source = captureMode === 'live' || captureMode === 'dictate' || captureMode === 'upload' ? captureMode : 'upload';
  return {
    kind: 'transcript',
    body: {
      body: transcript,
      source,
      retention_mode: choice,
      retention_reason: choice === 'retained' ? reason.trim() : '',
      session_id: sessionId,
    },
  };
}

/** The sentence that blocks saving, if any. */
export function retentionProblem(choice: Retention, transcript: string, reason: string): string | null {
  return choice === 'retained' && transcript.trim() !== '' && reason.trim() === ''
    ? phrase('Add a reason before retaining a verbatim transcript.')
    : null;
}

// ---------------------------------------------------------------------------------------------
// Source check

export interface SourceCheckAnswer {
  summary?: string;
  fail_count?: number;
  warn_count?: number;
  checks?: { id?: string; severity?: string; title?: string; detail?: string }[];
  grounding?: { source_provided?: boolean; provenance?: { type?: string } | null };
}

/** What a draft is checked against, and what kind of source that is. */
export function sourceFor(
  captureMode: CaptureMode,
  transcript: string,
  form: { processNote?: string; sessionNotes?: string; structured?: readonly string[] },
): { text: string; type: string } {
  if (transcript.trim()) return { text: transcript, type: `${captureMode} transcript` };
  if (form.processNote?.trim()) {
    const text = [form.processNote, form.sessionNotes ?? '', ...(form.structured ?? [])].filter((part) => part.trim()).join('\n');
    return { text, type: 'process note' };
  }
  const text = [form.sessionNotes ?? '', ...(form.structured ?? [])].filter((part) => part.trim()).join('\n');
  return { text, type: 'typed session source' };
}

export interface SourceVerdict {
  tone: 'red' | 'yellow' | 'green';
  summary: string;
  comparedWith: string | null;
  findings: string[];
}

/** How an answer is shown: red with failures, amber with warnings; every non-pass finding listed. */
export function verdictOf(answer: SourceCheckAnswer): SourceVerdict {
  const checks = answer.checks ?? [];
  const flagged = checks.filter((check) => check.severity !== 'pass');
  const fails = answer.fail_count ?? checks.filter((check) => check.severity === 'fail').length;
  const warns = answer.warn_count ?? flagged.length - fails;
  return {
    tone: fails > 0 ? 'red' : warns > 0 || flagged.length > 0 ? 'yellow' : 'green',
    summary: answer.summary ?? '',
    comparedWith: answer.grounding?.provenance?.type ?? null,
    findings: flagged.map((check) => `${check.title ?? ''}: ${check.detail ?? ''}`),
  };
}
