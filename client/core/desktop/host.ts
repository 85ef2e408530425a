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

/** What the host publishes as `window.__NUVO__`: commands, with the event functions under `event`. */
export interface PublishedBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  event: Pick<DesktopHostBridge, 'listen' | 'unlisten' | 'emit' | 'emit_to'>;
}

declare global {
  interface Window {
    __NUVO__?: PublishedBridge;
    __NUVO_DESKTOP__?: boolean;
  }
}

export const DESKTOP_MARKER_ATTRIBUTE = 'data-nuvo-desktop';

function usable(candidate: unknown): candidate is PublishedBridge {
  if (candidate === null || typeof candidate !== 'object') return false;
  const bridge = candidate as { invoke?: unknown; event?: Record<string, unknown> | null };
  return (
    typeof bridge.invoke === 'function' &&
    typeof bridge.event === 'object' &&
    bridge.event !== null &&
    typeof bridge.event.listen === 'function'
  );
}

/** Callers get one flat shape, bound to the host's own objects. */
function flatten(published: PublishedBridge): DesktopHostBridge {
  const events = published.event;
  return {
    invoke: (command, args) => published.invoke(command, args),
    listen: (event, handler) => events.listen(event, handler),
    unlisten: (event, id) => events.unlisten(event, id),
    emit: (event, payload) => events.emit(event, payload),
    emit_to: (target, event, payload) => events.emit_to(target, event, payload),
  };
}

/** The bridge, or null outside the host (or when the global is not a usable bridge). */
export function getDesktopHost(): DesktopHostBridge | null {
  try {
    if (typeof window === 'undefined') return null;
    const candidate: unknown = window.__NUVO__;
    return usable(candidate) ? flatten(candidate) : null;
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
