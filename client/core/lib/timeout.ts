/**
 * A signal that aborts a request after `ms`, for calls that must not hold up what comes after
 * them (signing out must finish even when the service hangs).
 */
export function timeoutSignal(ms: number): AbortSignal | undefined {
  try {
    return typeof AbortSignal.timeout === 'function' ? AbortSignal.timeout(ms) : undefined;
  } catch {
    return undefined;
  }
}
