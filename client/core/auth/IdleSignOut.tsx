import { lazy, Suspense, useCallback, useEffect, useRef, useState } from 'react';
import { pageNavigation } from '../api/navigation';
import { isNativeMobile } from '../api/platform';
import { useAuth } from './AuthProvider';
import { ACTIVITY_EVENTS, IDLE_SIGN_IN_PATH, idleMinutes, idleTiming } from './idle.logic';

// The dialog (and the overlay code under it) loads only when a warning is due.
const IdleWarningDialog = lazy(() => import('./IdleWarningDialog'));

/**
 * Signs a clinician out after a stretch without activity, with a warning first. Inactive in the
 * mobile shell, whose app lock covers the same risk.
 */
export function IdleSignOut() {
  const { therapist, logout } = useAuth();
  const signedIn = therapist !== null;
  const timing = idleTiming(idleMinutes(therapist));
  const timeoutMs = timing?.timeoutMs ?? 0;
  const leadMs = timing?.leadMs ?? 0;
  const enabled = signedIn && timing !== null && !isNativeMobile();

  const [warning, setWarning] = useState(false);
  const [seconds, setSeconds] = useState(0);
  const warningRef = useRef(false);
  const signingOutRef = useRef(false);
  const timers = useRef<{ warn?: number; out?: number; tick?: number }>({});

  const clearTimers = useCallback(() => {
    window.clearTimeout(timers.current.warn);
    window.clearTimeout(timers.current.out);
    window.clearInterval(timers.current.tick);
    timers.current = {};
  }, []);

  const signOut = useCallback(async () => {
    if (signingOutRef.current) return;
    signingOutRef.current = true;
    clearTimers();
    warningRef.current = false;
    setWarning(false);
    await logout();
    // A full page load: nothing fetched for the clinician stays in memory behind the sign-in page.
    pageNavigation.assign(IDLE_SIGN_IN_PATH);
  }, [clearTimers, logout]);

  const start = useCallback(() => {
    clearTimers();
    timers.current.warn = window.setTimeout(() => {
      warningRef.current = true;
      setSeconds(Math.ceil(leadMs / 1000));
      setWarning(true);
      timers.current.tick = window.setInterval(() => setSeconds((s) => Math.max(0, s - 1)), 1000);
    }, timeoutMs - leadMs);
    timers.current.out = window.setTimeout(() => void signOut(), timeoutMs);
  }, [clearTimers, leadMs, signOut, timeoutMs]);

  useEffect(() => {
    if (!enabled) return undefined;
    signingOutRef.current = false;
    start();
    const onActivity = () => {
      if (warningRef.current || signingOutRef.current) return;
      start();
    };
    const onVisibility = () => {
      if (document.visibilityState === 'visible') onActivity();
    };
    for (const name of ACTIVITY_EVENTS) window.addEventListener(name, onActivity, { passive: true });
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      clearTimers();
      warningRef.current = false;
      setWarning(false);
      for (const name of ACTIVITY_EVENTS) window.removeEventListener(name, onActivity);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [enabled, start, clearTimers]);

  const stay = () => {
    warningRef.current = false;
    setWarning(false);
    setSeconds(Math.ceil(leadMs / 1000));
    start();
  };

  if (!enabled || !warning) return null;
  return (
    <Suspense fallback={null}>
      <IdleWarningDialog seconds={seconds} onStay={stay} onSignOut={() => void signOut()} />
    </Suspense>
  );
}
