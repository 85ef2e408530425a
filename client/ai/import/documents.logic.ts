import { phrase } from '../../core/i18n';

export const MAX_FILES = 20;
export const ACCEPTED = '.pdf,.docx,.txt,.png,.jpg,.jpeg,.webp,.heic,.heif';

export type FileStatus = 'queued' | 'reading' | 'analyzing' | 'analyzed' | 'read' | 'failed';

export interface ListedFile {
  file: File;
  status: FileStatus;
  error?: string;
  /** Scores found in it, once analysed. */
  scores?: number;
  /** Pages with no text layer (scans), 1-based; they cannot be read here. */
  pagesWithoutText?: number[];
}

export const STATUS_LABELS: Record<FileStatus, string> = {
  queued: phrase('queued'),
  reading: phrase('reading...'),
  analyzing: phrase('analyzing...'),
  analyzed: phrase('analyzed'),
  read: phrase('read'),
  failed: phrase('failed'),
};

export type DocumentKind = 'pdf' | 'docx' | 'text' | 'photo' | 'unsupported';

/** What reader a file needs, by its name first (browsers leave some types empty). */
export function kindOf(file: { name: string; type: string }): DocumentKind {
  const name = file.name.toLowerCase();
  if (name.endsWith('.pdf') || file.type === 'application/pdf') return 'pdf';
  if (name.endsWith('.docx')) return 'docx';
  if (name.endsWith('.txt') || file.type === 'text/plain') return 'text';
  if (/\.(png|jpe?g|webp|heic|heif)$/.test(name) || file.type.startsWith('image/')) return 'photo';
  return 'unsupported';
}

/**
 * Adds picked files to the list: the same file (name and size) is listed once, nothing past the
 * limit is added, and the number left out is reported so the clinician knows.
 */
export function addFiles(list: readonly ListedFile[], picked: readonly File[]): { list: ListedFile[]; overLimit: number } {
  const next = [...list];
  let overLimit = 0;
  for (const file of picked) {
    if (next.some((entry) => entry.file.name === file.name && entry.file.size === file.size)) continue;
    if (next.length >= MAX_FILES) {
      overLimit += 1;
      continue;
    }
    next.push({ file, status: 'queued' });
  }
  return { list: next, overLimit };
}
