import { useSyncExternalStore } from 'react';
import { isNativeMobile } from '../mobile/shell';

export const MOBILE_MAX_WIDTH = 768;
const COARSE_POINTER = '(pointer: coarse)';

/**
 * The phone layout: inside the mobile shell, or on a touch-first device with a narrow window.
 * A narrow desktop window keeps the desktop layout, since its pointer is fine.
 */
export function isMobileLayout(): boolean {
  if (isNativeMobile()) return true;
  try {
    return window.matchMedia(COARSE_POINTER).matches && window.innerWidth < MOBILE_MAX_WIDTH;
  } catch {
    return false;
  }
}

function subscribe(onChange: () => void): () => void {
  window.addEventListener('resize', onChange);
  let query: MediaQueryList | null = null;
  try {
    query = window.matchMedia(COARSE_POINTER);
    query.addEventListener?.('change', onChange);
  } catch {
    query = null;
  }
  return () => {
    window.removeEventListener('resize', onChange);
    query?.removeEventListener?.('change', onChange);
  };
}

/** The layout rule, re-read whenever the window or its pointer changes. */
export function useMobileLayout(): boolean {
  return useSyncExternalStore(subscribe, isMobileLayout, () => false);
}
