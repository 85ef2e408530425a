/**
 * The desktop update channel's rules that need no host: size and progress labels, the
 * 12-hour check schedule, the offer summary, and the updater's state changes.
 */

export const LAST_CHECK_KEY = 'nuvo_desktop_update_last_check';
export const CHECK_TIMEOUT_MS = 15_000;
/** The prompt checks on its own at most this often (720 minutes). */
export const AUTO_CHECK_INTERVAL_MS = 12 * 60 * 60 * 1000;

export const MESSAGES = {
  onlyInDesktop: 'Desktop updates are only available inside the Nuvo desktop app.',
  upToDate: 'Nuvo is up to date.',
  checkFailed: 'Could not check for updates right now.',
  installing: 'Installing update...',
  installed: 'Update installed. Nuvo will restart to finish.',
  installFailed: 'Could not install the update.',
  noUpdate: 'No desktop update is available.',
  downloadComplete: 'Download complete',
} as const;

export type UpdaterState = 'idle' | 'checking' | 'available' | 'latest' | 'error' | 'installing' | 'installed' | 'unavailable';

/** What `check` answers with an update: the host keeps the pending update behind `rid`. */
export interface DesktopUpdateOffer {
  rid: number;
  currentVersion: string;
  version: string;
  date?: string | null;
  body?: string | null;
  rawJson: unknown;
}

export type CheckResult = { state: 'unavailable' } | { state: 'latest' } | { state: 'available'; offer: DesktopUpdateOffer };

/** One event of a running download, as the host sends it. */
export type DownloadEvent =
  { event: 'Started'; data: { contentLength?: number } } | { event: 'Progress'; data: { chunkLength: number } } | { event: 'Finished' };

const UNITS = ['B', 'KB', 'MB', 'GB'] as const;

/** "1.5 MB", "2 MB", "512 B"; empty for zero, negative or non-numeric sizes. */
export function formatBytes(size: unknown): string {
  if (typeof size !== 'number' || !Number.isFinite(size) || size <= 0) return '';
  let value = size;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const text = unit === 0 || value >= 10 ? String(Math.round(value)) : value.toFixed(1).replace(/\.0$/, '');
  return `${text} ${UNITS[unit]}`;
}

export interface DownloadProgress {
  total: number;
  received: number;
  label: string;
}

export const NO_PROGRESS: DownloadProgress = { total: 0, received: 0, label: '' };

/** The progress after one download event; anything unrecognised changes nothing. */
export function advanceProgress(progress: DownloadProgress, event: unknown): DownloadProgress {
  if (!event || typeof event !== 'object') return progress;
  const { event: kind, data } = event as { event?: unknown; data?: Record<string, unknown> };
  if (kind === 'Started') {
    const length = data?.contentLength;
    const total = typeof length === 'number' && Number.isFinite(length) && length > 0 ? length : 0;
    return { total, received: 0, label: total > 0 ? `0 / ${formatBytes(total)}` : '' };
  }
  if (kind === 'Progress') {
    const chunk = data?.chunkLength;
    const received = progress.received + (typeof chunk === 'number' && Number.isFinite(chunk) && chunk > 0 ? chunk : 0);
    const count = formatBytes(received);
    return { ...progress, received, label: progress.total > 0 ? `${count} / ${formatBytes(progress.total)}` : count };
  }
  if (kind === 'Finished') return { ...progress, label: MESSAGES.downloadComplete };
  return progress;
}

/**
 * Whether the automatic check is due: never checked, an unreadable record, or the last
 * successful check more than 12 hours before `now`.
 */
export function isAutoCheckDue(stored: string | null, now: number): boolean {
  if (stored === null || stored.trim() === '') return true;
  const last = Number(stored);
  if (!Number.isFinite(last)) return true;
  return now - last > AUTO_CHECK_INTERVAL_MS;
}

export interface OfferSummary {
  version: string;
  currentVersion: string;
  date: string;
  notes: string;
  heading: string;
}

export function summarizeOffer(offer: DesktopUpdateOffer | null): OfferSummary {
  const version = offer?.version ?? '';
  return {
    version,
    currentVersion: offer?.currentVersion ?? '',
    date: offer?.date ?? '',
    notes: offer?.body ?? '',
    heading: version ? `Nuvo ${version} is ready` : 'A Nuvo update is ready',
  };
}

/** A rejected host call's text: the bridge rejects with a string; anything else falls back. */
export function failureText(error: unknown, fallback: string): string {
  if (typeof error === 'string' && error.trim()) return error;
  if (error instanceof Error && error.message.trim()) return error.message;
  return fallback;
}

/** A host answer to `check` read defensively: an offer needs its handle and version. */
export function readOffer(value: unknown): DesktopUpdateOffer | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  if (typeof v.rid !== 'number' || typeof v.version !== 'string') return null;
  return {
    rid: v.rid,
    version: v.version,
    currentVersion: typeof v.currentVersion === 'string' ? v.currentVersion : '',
    date: typeof v.date === 'string' ? v.date : null,
    body: typeof v.body === 'string' ? v.body : null,
    rawJson: v.rawJson ?? null,
  };
}

// ---- The updater's state -----------------------------------------------------------------

export interface UpdaterSnapshot {
  state: UpdaterState;
  message: string;
  progress: string;
  offer: DesktopUpdateOffer | null;
}

export const INITIAL_UPDATER: UpdaterSnapshot = { state: 'idle', message: '', progress: '', offer: null };

export type UpdaterAction =
  | { type: 'outside-host'; quiet: boolean }
  | { type: 'check-started'; quiet: boolean }
  | { type: 'check-finished'; quiet: boolean; result: CheckResult }
  | { type: 'check-failed'; quiet: boolean; error: unknown }
  | { type: 'install-started' }
  | { type: 'install-progress'; label: string }
  | { type: 'install-finished' }
  | { type: 'install-failed'; error: unknown };

export function updaterReducer(s: UpdaterSnapshot, action: UpdaterAction): UpdaterSnapshot {
  switch (action.type) {
    case 'outside-host':
      return action.quiet ? s : { ...s, state: 'unavailable', message: MESSAGES.onlyInDesktop };
    case 'check-started':
      return { ...s, state: action.quiet ? 'idle' : 'checking', message: '', progress: '' };
    case 'check-finished': {
      const { result } = action;
      if (result.state === 'available') return { ...s, state: 'available', offer: result.offer };
      if (result.state === 'latest') return { ...s, state: 'latest', offer: null, message: action.quiet ? s.message : MESSAGES.upToDate };
      return action.quiet ? s : { ...s, state: 'unavailable', message: MESSAGES.onlyInDesktop };
    }
    case 'check-failed':
      return action.quiet ? s : { ...s, state: 'error', message: failureText(action.error, MESSAGES.checkFailed) };
    case 'install-started':
      return { ...s, state: 'installing', message: MESSAGES.installing, progress: '' };
    case 'install-progress':
      return { ...s, progress: action.label };
    // Both outcomes drop the last progress label ("Download complete"), which would
    // otherwise stand in front of the outcome's message.
    case 'install-finished':
      return { ...s, state: 'installed', message: MESSAGES.installed, progress: '' };
    case 'install-failed':
      return { ...s, state: 'error', message: failureText(action.error, MESSAGES.installFailed), progress: '' };
  }
}
