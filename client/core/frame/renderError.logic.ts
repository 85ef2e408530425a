export const LAST_RELOAD_KEY = 'nuvo:last-render-error-reload-at';
export const RELOAD_WINDOW_MS = 60_000;
export const RELOAD_DELAY_MS = 150;

/**
 * Messages of a page module that could not be loaded, usually because a new version replaced
 * the files the running one refers to. The first is the UI runtime's production error #300,
 * which a half-loaded page can also raise.
 */
const STALE_APP_SIGNS = [
  'Minified React error #300',
  'Rendered fewer hooks than expected',
  'ChunkLoadError',
  'Loading chunk',
  'Loading CSS chunk',
  'Failed to fetch dynamically imported module',
  'Importing a module script failed',
];

export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message || error.name;
  return typeof error === 'string' ? error : String(error);
}

export function looksLikeStaleApp(error: unknown): boolean {
  const text = error instanceof Error ? `${error.name}: ${error.message}` : errorText(error);
  return STALE_APP_SIGNS.some((sign) => text.includes(sign));
}

/** Reload for a stale app at most once a minute, so a file that is really gone cannot loop. */
export function mayReload(lastReloadAt: string | null, now: number): boolean {
  const last = lastReloadAt === null ? NaN : Number(lastReloadAt);
  return !Number.isFinite(last) || now - last >= RELOAD_WINDOW_MS || last > now;
}
