/**
 * The desktop host's script bridge. The host injects it before any page script runs, so its
 * presence is how the client knows it is inside the desktop window.
 */
export interface DesktopHostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<unknown> | unknown;
  unlisten(event: string, id?: unknown): Promise<unknown> | unknown;
  emit(event: string, payload?: unknown): Promise<unknown> | unknown;
  emit_to(target: string, event: string, payload?: unknown): Promise<unknown> | unknown;
}

type EventFunctions = Partial<Pick<DesktopHostBridge, 'listen' | 'unlisten' | 'emit' | 'emit_to'>>;

/** What a host build publishes: the event functions on the bridge itself or under `event`. */
export type PublishedBridge = Pick<DesktopHostBridge, 'invoke'> & EventFunctions & { event?: EventFunctions };

declare global {
  interface Window {
    __NUVO_HOST__?: PublishedBridge;
    __NUVO__?: PublishedBridge;
    __NUVO_DESKTOP__?: boolean;
  }
}

/** The globals a host build may publish its bridge under; the first usable one counts. */
export const BRIDGE_GLOBALS = ['__NUVO_HOST__', '__NUVO__'] as const;

export const DESKTOP_MARKER_ATTRIBUTE = 'data-nuvo-desktop';

function usable(candidate: unknown): candidate is PublishedBridge {
  return (
    candidate !== null &&
    (typeof candidate === 'object' || typeof candidate === 'function') &&
    typeof (candidate as { invoke?: unknown }).invoke === 'function'
  );
}

const missing = (name: string) => () => Promise.reject(new Error(`The desktop host offers no ${name}.`));

/** One shape for callers, whichever way the host laid its functions out. */
function normalize(published: PublishedBridge): DesktopHostBridge {
  const events: EventFunctions = published.event ?? published;
  const pick = <K extends keyof EventFunctions>(name: K) =>
    (events[name]?.bind(events) ?? published[name]?.bind(published) ?? missing(name)) as DesktopHostBridge[K];
  return {
    invoke: (command, args) => published.invoke(command, args),
    listen: pick('listen'),
    unlisten: pick('unlisten'),
    emit: pick('emit'),
    emit_to: pick('emit_to'),
  };
}

/** The bridge, or null outside the host (or when the global is not a usable bridge). */
export function getDesktopHost(): DesktopHostBridge | null {
  try {
    if (typeof window === 'undefined') return null;
    for (const name of BRIDGE_GLOBALS) {
      const candidate: unknown = window[name];
      if (usable(candidate)) return normalize(candidate);
    }
    return null;
  } catch {
    return null;
  }
}

export function isDesktopHost(): boolean {
  return getDesktopHost() !== null;
}

/** Also true for the host's flag or its document marker, which the sign-in designs follow. */
export function isDesktopApp(): boolean {
  try {
    if (typeof window === 'undefined') return false;
    if (isDesktopHost()) return true;
    if (window.__NUVO_DESKTOP__ === true) return true;
    return document.documentElement.hasAttribute(DESKTOP_MARKER_ATTRIBUTE);
  } catch {
    return false;
  }
}
