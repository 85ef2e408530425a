import type { Therapist } from './types';

export const IDLE_CHOICES = [0, 15, 30, 60] as const;
export const DEFAULT_IDLE_MINUTES = 30;
export const MAX_WARNING_LEAD_MS = 30_000;

export const ACTIVITY_EVENTS = ['mousedown', 'mousemove', 'keydown', 'touchstart', 'scroll', 'wheel', 'focus'] as const;

/** The record's choice when it is one the settings offer; 0 turns idle sign-out off. */
export function idleMinutes(therapist: Pick<Therapist, 'idle_timeout_minutes'> | null): number {
  const value = therapist?.idle_timeout_minutes;
  return (IDLE_CHOICES as readonly unknown[]).includes(value) ? (value as number) : DEFAULT_IDLE_MINUTES;
}

export interface IdleTiming {
  timeoutMs: number;
  /** How long before the sign-out the warning shows. */
  leadMs: number;
  /** Where the countdown starts. */
  warningSeconds: number;
}

export function idleTiming(minutes: number): IdleTiming | null {
  if (minutes <= 0) return null;
  const timeoutMs = minutes * 60_000;
  const leadMs = Math.min(MAX_WARNING_LEAD_MS, timeoutMs);
  return { timeoutMs, leadMs, warningSeconds: Math.ceil(leadMs / 1000) };
}

export const IDLE_REASON = 'idle';
export const IDLE_SIGN_IN_PATH = `/login?reason=${IDLE_REASON}`;
