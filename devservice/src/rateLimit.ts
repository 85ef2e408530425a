import { ApiError } from './http.js';

/**
 * How hard wrong guesses are made. A few honest mistakes cost nothing; after that each further
 * failure doubles the wait before the next try is heard, up to a ceiling. Successes never count,
 * so a run that signs in many times (the end-to-end suite) is never slowed.
 */
export interface SignInLimits {
  /** Wrong passwords for one account (in one realm) before the waits start. */
  accountFreeFailures: number;
  /** Wrong passwords from one address, whatever the account, before the waits start. */
  addressFreeFailures: number;
  /** The longest wait between tries, in milliseconds. */
  maxDelayMs: number;
  /** Wrong second-step codes for one account, across sign-in attempts, before the waits start. */
  twoStepFreeFailures: number;
  /** Wrong second-step codes that lock the second step until the lockout ends or the password is reset. */
  twoStepLockoutFailures: number;
  twoStepLockoutMs: number;
}

export const DEFAULT_SIGNIN_LIMITS: SignInLimits = {
  accountFreeFailures: 5,
  addressFreeFailures: 50,
  maxDelayMs: 15 * 60 * 1000,
  twoStepFreeFailures: 3,
  twoStepLockoutFailures: 10,
  twoStepLockoutMs: 15 * 60 * 1000,
};

/** The first wait; each further failure doubles it. */
export const BASE_DELAY_MS = 1000;
/** A key that has had no failure for this long starts afresh. */
export const FORGET_AFTER_MS = 60 * 60 * 1000;

interface Rule {
  free: number;
  maxDelayMs: number;
  lockout?: { failures: number; ms: number };
}

interface Entry {
  failures: number;
  lastFailureAt: number;
  blockedUntil: number;
}

/** Failure counts per key, kept in memory: a restart of the stand-in forgives everyone. */
export class Throttle {
  private entries = new Map<string, Entry>();
  constructor(private readonly now: () => number = () => Date.now()) {}

  /** Milliseconds until the key may try again; 0 when it may try now. */
  waitMs(key: string): number {
    const entry = this.live(key);
    return entry ? Math.max(0, entry.blockedUntil - this.now()) : 0;
  }

  /** Counts a failure; returns the total so far. */
  fail(key: string, rule: Rule): number {
    const t = this.now();
    const entry = this.live(key) ?? { failures: 0, lastFailureAt: t, blockedUntil: 0 };
    entry.failures += 1;
    entry.lastFailureAt = t;
    if (rule.lockout && entry.failures >= rule.lockout.failures) {
      entry.blockedUntil = t + rule.lockout.ms;
    } else if (entry.failures > rule.free) {
      const doublings = Math.min(entry.failures - rule.free - 1, 30);
      entry.blockedUntil = t + Math.min(rule.maxDelayMs, BASE_DELAY_MS * 2 ** doublings);
    }
    this.entries.set(key, entry);
    if (this.entries.size > 10_000) this.sweep();
    return entry.failures;
  }

  /**
   * Takes back one counted failure: an attempt reserved as a failure that turned out right. The
   * wait it may have started is lifted only where the remaining failures would not have set one.
   */
  release(key: string, rule: Rule): void {
    const entry = this.entries.get(key);
    if (!entry) return;
    entry.failures = Math.max(0, entry.failures - 1);
    if (entry.failures === 0) this.entries.delete(key);
    else if (entry.failures <= rule.free && !(rule.lockout && entry.failures >= rule.lockout.failures)) {
      entry.blockedUntil = 0;
    }
  }

  clear(key: string): void {
    this.entries.delete(key);
  }

  private live(key: string): Entry | undefined {
    const entry = this.entries.get(key);
    if (entry && this.now() - entry.lastFailureAt > FORGET_AFTER_MS && this.now() >= entry.blockedUntil) {
      this.entries.delete(key);
      return undefined;
    }
    return entry;
  }

  private sweep(): void {
    for (const key of [...this.entries.keys()]) this.live(key);
  }
}

function waitWords(ms: number): string {
  const seconds = Math.ceil(ms / 1000);
  if (seconds < 60) return seconds === 1 ? '1 second' : `${seconds} seconds`;
  const minutes = Math.ceil(seconds / 60);
  return minutes === 1 ? '1 minute' : `${minutes} minutes`;
}

function tooMany(sentence: string, ms: number): ApiError {
  return new ApiError(429, sentence, {}, { 'retry-after': String(Math.ceil(ms / 1000)) });
}

/**
 * Password sign-in in every realm and the second step of the clinician's. An address that is
 * not an account is counted like one, so the answers reveal nothing about which emails exist.
 */
export class SignInThrottle {
  private readonly throttle: Throttle;
  constructor(
    private readonly limits: SignInLimits,
    now: () => number = () => Date.now(),
  ) {
    this.throttle = new Throttle(now);
  }

  private accountKey = (realm: string, email: string) => `password:${realm}:${email}`;
  private addressKey = (address: string) => `address:${address}`;
  private twoStepKey = (accountId: number) => `two-step:${accountId}`;

  private passwordRule = (free: number): Rule => ({ free, maxDelayMs: this.limits.maxDelayMs });
  private twoStepRule = (): Rule => ({
    free: this.limits.twoStepFreeFailures,
    maxDelayMs: this.limits.twoStepLockoutMs,
    lockout: { failures: this.limits.twoStepLockoutFailures, ms: this.limits.twoStepLockoutMs },
  });

  /**
   * Throws the 429 when this account or this address must wait; otherwise counts the attempt as
   * a failure before the slow hash runs, so guesses that arrive together while one is being
   * checked meet the wait instead of slipping past it. The caller reports a right password with
   * `succeeded()`, which takes the count back.
   */
  reservePassword(realm: string, email: string, address: string): { succeeded: () => void } {
    const accountKey = this.accountKey(realm, email);
    const addressKey = this.addressKey(address);
    const ms = Math.max(this.throttle.waitMs(accountKey), this.throttle.waitMs(addressKey));
    if (ms > 0) throw tooMany(`Too many sign-in attempts. Try again in ${waitWords(ms)}.`, ms);
    this.throttle.fail(accountKey, this.passwordRule(this.limits.accountFreeFailures));
    this.throttle.fail(addressKey, this.passwordRule(this.limits.addressFreeFailures));
    return {
      succeeded: () => {
        this.throttle.clear(accountKey);
        this.throttle.release(addressKey, this.passwordRule(this.limits.addressFreeFailures));
      },
    };
  }

  /** The second step's counterpart of `reservePassword`, per account. */
  reserveTwoStep(accountId: number): { succeeded: () => void } {
    const key = this.twoStepKey(accountId);
    const ms = this.throttle.waitMs(key);
    if (ms > 0) {
      throw tooMany(`Too many wrong codes. Try again in ${waitWords(ms)}, or reset your password to sign in now.`, ms);
    }
    this.throttle.fail(key, this.twoStepRule());
    return { succeeded: () => this.throttle.clear(key) };
  }

  /** A password reset proves the mailbox: the owner starts afresh. */
  accountRecovered(realm: string, email: string, accountId: number): void {
    this.throttle.clear(this.accountKey(realm, email));
    this.throttle.clear(this.twoStepKey(accountId));
  }
}

/**
 * Requests per key (a caller's address) in a rolling hour, for forms anyone may send: the public
 * booking request, the portal's "send me a link" calls. Past the limit the caller gets a 429 and
 * nothing is done, so a flood writes no rows and sends no mail.
 */
export class HourlyLimit {
  private hits = new Map<string, number[]>();
  constructor(
    private readonly perHour: number,
    private readonly sentence: string,
    private readonly now: () => number = () => Date.now(),
  ) {}

  take(key: string): void {
    const t = this.now();
    const recent = (this.hits.get(key) ?? []).filter((at) => t - at < FORGET_AFTER_MS);
    if (recent.length >= this.perHour) {
      const oldest = recent[0] ?? t;
      throw tooMany(this.sentence, FORGET_AFTER_MS - (t - oldest));
    }
    recent.push(t);
    this.hits.set(key, recent);
    if (this.hits.size > 10_000) {
      for (const [k, times] of this.hits) if (times.every((at) => t - at >= FORGET_AFTER_MS)) this.hits.delete(k);
    }
  }
}
