import { readFileSync } from 'node:fs';
import { homedir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { DEFAULT_SIGNIN_LIMITS, type SignInLimits } from './rateLimit.js';

export interface Config {
  host: string;
  port: number;
  /** Absolute path of the SQLite file, or ":memory:". */
  dbPath: string;
  /** Seed demo accounts and clients into the database. */
  demo: boolean;
  /** Absolute path of the built web client served at "/". */
  clientDist: string;
  /** The one origin allowed to call the API cross-origin (the desktop host, token mode). */
  desktopOrigin: string;
  logLevel: LogLevel;
  /** Lifetime of an access token in seconds; tests make it short so the refresh path runs. */
  accessTtlSeconds: number;
  /** Lifetime of a refresh token in seconds (each refresh issues a new one). */
  refreshTtlSeconds: number;
  /** Folder the outbox writes each message to as JSON; null keeps messages in memory only. */
  outboxDir: string | null;
  /** Passwords and the two-step secret of the seeded demo accounts. */
  demoAccounts: DemoAccountSettings;
  /**
   * The origin mailed and shared links start with (reset, verification, desktop approval, guest
   * join). Null: this service's own listen address. Never taken from a request's Host header.
   */
  publicOrigin: string | null;
  /** How many wrong passwords and second-step codes are heard before the waits start. */
  signInLimits: SignInLimits;
  /**
   * Base address of an OpenAI-compatible chat-completions server (e.g. the local model server,
   * http://127.0.0.1:8765); null: the deterministic composer answers every AI call.
   */
  aiEndpoint: string | null;
  /** How long the AI endpoint may stay silent (before its first byte or between parts). */
  aiTimeoutMs: number;
  /**
   * Base address of an OpenAI-compatible speech-to-text server ("/v1/audio/transcriptions");
   * null: only the recordings the stand-in knows are transcribed, any other is refused.
   */
  speechEndpoint: string | null;
  /** Whether the stand-in outside calendar offers its connection; off answers "unconfigured". */
  outsideCalendar: boolean;
  /** RSS or Atom address the news feed reads; null: the news tab says none is configured. */
  newsFeedUrl?: string | null;
  /** Secret the stand-in payment platform signs its webhooks with; unset: one made per run. */
  paymentsWebhookSecret?: string | null;
}

export interface DemoAccountSettings {
  clinicianPassword: string;
  adminPassword: string;
  clientPassword: string;
  /** Base32 authenticator secret of the demo account with two-step sign-in. */
  totpSecret: string;
  /** Its backup codes, "XXXX-XXXX". */
  backupCodes: string[];
}

/** Documented in README; each can be changed with the environment variable named beside it. */
export const DEFAULT_DEMO_ACCOUNTS: DemoAccountSettings = {
  clinicianPassword: 'nuvo-demo-clinician', // NUVO_DEV_DEMO_CLINICIAN_PASSWORD
  adminPassword: 'nuvo-demo-admin', // NUVO_DEV_DEMO_ADMIN_PASSWORD
  clientPassword: 'nuvo-demo-client', // NUVO_DEV_DEMO_CLIENT_PASSWORD
  totpSecret: 'JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP', // NUVO_DEV_DEMO_TOTP_SECRET
  backupCodes: ['NUVO-0001', 'NUVO-0002', 'NUVO-0003', 'NUVO-0004'], // NUVO_DEV_DEMO_BACKUP_CODES
};

/** A local model on a CPU can take a while over a long chart before its first word. */
export const DEFAULT_AI_TIMEOUT_SECONDS = 120;
export const DEFAULT_ACCESS_TTL_SECONDS = 15 * 60;
export const DEFAULT_REFRESH_TTL_SECONDS = 30 * 24 * 60 * 60;

export const LOG_LEVELS = ['fatal', 'error', 'warn', 'info', 'debug', 'trace', 'silent'] as const;
export type LogLevel = (typeof LOG_LEVELS)[number];

export const MEMORY_DB = ':memory:';
export const DEFAULT_HOST = '127.0.0.1';
export const DEFAULT_PORT = 8787;
export const DEFAULT_DESKTOP_ORIGIN = 'nuvo://localhost';

/** The devservice folder itself: one level above src/ (tests) and dist/ (built). */
export const DEVSERVICE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

export const SERVICE_NAME = 'nuvo-devservice';

export const SERVICE_VERSION: string = (() => {
  const pkg = JSON.parse(readFileSync(path.join(DEVSERVICE_DIR, 'package.json'), 'utf8')) as {
    version?: unknown;
  };
  return typeof pkg.version === 'string' ? pkg.version : '0.0.0';
})();

/** A configuration mistake by the person starting the service; the message is shown as is. */
export class ConfigError extends Error {
  override name = 'ConfigError';
}

export const USAGE = `Usage: npm start -- [options]

  --host ADDR            address to listen on (env NUVO_DEV_HOST; default ${DEFAULT_HOST})
  --port N               port to listen on, 0 for any free port (env NUVO_DEV_PORT; default ${DEFAULT_PORT})
  --db PATH              SQLite file, or ":memory:" (env NUVO_DEV_DB;
                         default $XDG_DATA_HOME/nuvo-devservice/devservice.db)
  --demo, --no-demo      seed demo data or not (env NUVO_DEV_DEMO=on|off; default on)
  --client-dist DIR      built web client served at "/" (env NUVO_DEV_CLIENT_DIST;
                         default ../client/dist beside this folder)
  --desktop-origin ORIG  origin allowed for cross-origin API calls (env NUVO_DEV_DESKTOP_ORIGIN;
                         default ${DEFAULT_DESKTOP_ORIGIN})
  --log-level LEVEL      ${LOG_LEVELS.join(', ')} (env NUVO_DEV_LOG_LEVEL; default info)
  --access-ttl SECONDS   access token lifetime (env NUVO_DEV_ACCESS_TTL; default ${DEFAULT_ACCESS_TTL_SECONDS})
  --refresh-ttl SECONDS  refresh token lifetime (env NUVO_DEV_REFRESH_TTL; default ${DEFAULT_REFRESH_TTL_SECONDS})
  --outbox DIR           folder for sent emails (env NUVO_DEV_OUTBOX; default outbox/ beside the
                         database file; none for ":memory:")
  --public-origin ORIG   origin of the links in emails and shared links (env NUVO_DEV_PUBLIC_ORIGIN;
                         default this service's own address, http://HOST:PORT)
  --ai-endpoint URL      OpenAI-compatible chat-completions server for every AI answer, e.g. the
                         local model server http://127.0.0.1:8765 (env NUVO_DEV_AI_ENDPOINT; http
                         only on loopback, else https; default none: a deterministic stand-in)
  --ai-timeout SECONDS   longest silence of that server (env NUVO_DEV_AI_TIMEOUT; default ${DEFAULT_AI_TIMEOUT_SECONDS})
  --speech-endpoint URL  OpenAI-compatible speech-to-text server for recordings (env
                         NUVO_DEV_SPEECH_ENDPOINT; http only on loopback, else https; default none:
                         only this repository's test recordings are transcribed)
  --news-feed URL        RSS or Atom feed the news tab reads (env NUVO_DEV_NEWS_FEED; http only
                         on loopback, else https; default none)
  --outside-calendar, --no-outside-calendar
                         offer the stand-in outside calendar connection or not
                         (env NUVO_DEV_OUTSIDE_CALENDAR=on|off; default on)
  --signin-free-failures N          wrong passwords per account before waits start
                                    (env NUVO_DEV_SIGNIN_FREE_FAILURES; default ${DEFAULT_SIGNIN_LIMITS.accountFreeFailures})
  --signin-address-free-failures N  wrong passwords per address before waits start
                                    (env NUVO_DEV_SIGNIN_ADDRESS_FREE_FAILURES; default ${DEFAULT_SIGNIN_LIMITS.addressFreeFailures})
  --signin-max-delay SECONDS        longest wait between sign-in tries
                                    (env NUVO_DEV_SIGNIN_MAX_DELAY; default ${DEFAULT_SIGNIN_LIMITS.maxDelayMs / 1000})
  --two-step-lockout-failures N     wrong second-step codes that lock the second step
                                    (env NUVO_DEV_TWO_STEP_LOCKOUT_FAILURES; default ${DEFAULT_SIGNIN_LIMITS.twoStepLockoutFailures})
  --two-step-lockout SECONDS        how long that lockout lasts (env NUVO_DEV_TWO_STEP_LOCKOUT;
                                    default ${DEFAULT_SIGNIN_LIMITS.twoStepLockoutMs / 1000})

  Demo account passwords come from the environment only (never from flags, which other users
  of the machine can read): NUVO_DEV_DEMO_CLINICIAN_PASSWORD, NUVO_DEV_DEMO_ADMIN_PASSWORD,
  NUVO_DEV_DEMO_CLIENT_PASSWORD, NUVO_DEV_DEMO_TOTP_SECRET, NUVO_DEV_DEMO_BACKUP_CODES.
  --help                 show this text
`;

export type Env = Record<string, string | undefined>;

export interface ConfigContext {
  /** Resolves relative paths given on the command line or in the environment. */
  cwd: string;
  home: string;
  devserviceDir: string;
}

export type ParsedArgs = { kind: 'help' } | { kind: 'run'; config: Config };

/**
 * Flags win over environment variables, which win over defaults. Throws ConfigError with a
 * sentence fit to show the user.
 */
export function parseConfig(
  argv: readonly string[],
  env: Env,
  context: ConfigContext = { cwd: process.cwd(), home: homedir(), devserviceDir: DEVSERVICE_DIR },
): ParsedArgs {
  let values;
  try {
    ({ values } = parseArgs({
      args: [...argv],
      allowPositionals: false,
      allowNegative: true,
      strict: true,
      options: {
        host: { type: 'string' },
        port: { type: 'string' },
        db: { type: 'string' },
        demo: { type: 'boolean' },
        'client-dist': { type: 'string' },
        'desktop-origin': { type: 'string' },
        'log-level': { type: 'string' },
        'access-ttl': { type: 'string' },
        'refresh-ttl': { type: 'string' },
        outbox: { type: 'string' },
        'public-origin': { type: 'string' },
        'ai-endpoint': { type: 'string' },
        'ai-timeout': { type: 'string' },
        'speech-endpoint': { type: 'string' },
        'news-feed': { type: 'string' },
        'outside-calendar': { type: 'boolean' },
        'payments-webhook-secret': { type: 'string' },
        'signin-free-failures': { type: 'string' },
        'signin-address-free-failures': { type: 'string' },
        'signin-max-delay': { type: 'string' },
        'two-step-lockout-failures': { type: 'string' },
        'two-step-lockout': { type: 'string' },
        help: { type: 'boolean', short: 'h' },
      },
    }));
  } catch (error) {
    throw new ConfigError(argumentErrorSentence(error));
  }
  if (values.help) return { kind: 'help' };

  const pick = (flag: string | undefined, envName: string): string | undefined => {
    if (flag !== undefined) return flag;
    const fromEnv = env[envName];
    return fromEnv === undefined || fromEnv === '' ? undefined : fromEnv;
  };

  const host = pick(values.host, 'NUVO_DEV_HOST') ?? DEFAULT_HOST;
  if (host.trim() === '') throw new ConfigError('The host must not be empty.');

  const port = parsePort(pick(values.port, 'NUVO_DEV_PORT'));

  const dbSetting = pick(values.db, 'NUVO_DEV_DB');
  const dbPath =
    dbSetting === undefined
      ? defaultDbPath(env, context.home)
      : dbSetting === MEMORY_DB
        ? MEMORY_DB
        : path.resolve(context.cwd, dbSetting);

  const demo = values.demo ?? parseSwitch(env.NUVO_DEV_DEMO, 'NUVO_DEV_DEMO') ?? true;

  const distSetting = pick(values['client-dist'], 'NUVO_DEV_CLIENT_DIST');
  const clientDist =
    distSetting === undefined
      ? path.resolve(context.devserviceDir, '..', 'client', 'dist')
      : path.resolve(context.cwd, distSetting);

  const desktopOrigin = pick(values['desktop-origin'], 'NUVO_DEV_DESKTOP_ORIGIN') ?? DEFAULT_DESKTOP_ORIGIN;
  if (!/^[a-z][a-z0-9+.-]*:\/\/[^/\s?#]+$/i.test(desktopOrigin)) {
    throw new ConfigError(`The desktop origin "${desktopOrigin}" is not an origin like nuvo://localhost.`);
  }

  const level = pick(values['log-level'], 'NUVO_DEV_LOG_LEVEL') ?? 'info';
  if (!(LOG_LEVELS as readonly string[]).includes(level)) {
    throw new ConfigError(`The log level must be one of ${LOG_LEVELS.join(', ')}.`);
  }

  const accessTtlSeconds = parseSeconds(
    pick(values['access-ttl'], 'NUVO_DEV_ACCESS_TTL'),
    'access-ttl',
    DEFAULT_ACCESS_TTL_SECONDS,
  );
  const refreshTtlSeconds = parseSeconds(
    pick(values['refresh-ttl'], 'NUVO_DEV_REFRESH_TTL'),
    'refresh-ttl',
    DEFAULT_REFRESH_TTL_SECONDS,
  );

  const outboxSetting = pick(values.outbox, 'NUVO_DEV_OUTBOX');
  const outboxDir =
    outboxSetting !== undefined
      ? path.resolve(context.cwd, outboxSetting)
      : dbPath === MEMORY_DB
        ? null
        : path.join(path.dirname(dbPath), 'outbox');

  // Scheme and host name are case-blind; one spelling keeps links and origin checks comparable.
  const publicOrigin =
    pick(values['public-origin'], 'NUVO_DEV_PUBLIC_ORIGIN')?.replace(/\/+$/, '').toLowerCase() ?? null;
  if (publicOrigin !== null && !/^https?:\/\/[^/\s?#@]+$/i.test(publicOrigin)) {
    throw new ConfigError(`The public origin "${publicOrigin}" is not an origin like https://nuvo.example.`);
  }

  const aiEndpoint = parseAiEndpoint(pick(values['ai-endpoint'], 'NUVO_DEV_AI_ENDPOINT'));
  const aiTimeoutMs =
    1000 * parseSeconds(pick(values['ai-timeout'], 'NUVO_DEV_AI_TIMEOUT'), 'ai-timeout', DEFAULT_AI_TIMEOUT_SECONDS);
  const speechEndpoint = parseAiEndpoint(
    pick(values['speech-endpoint'], 'NUVO_DEV_SPEECH_ENDPOINT'),
    'speech endpoint',
  );

  const newsFeedUrl = parseFeedUrl(pick(values['news-feed'], 'NUVO_DEV_NEWS_FEED'));

  const outsideCalendar =
    values['outside-calendar'] ?? parseSwitch(env.NUVO_DEV_OUTSIDE_CALENDAR, 'NUVO_DEV_OUTSIDE_CALENDAR') ?? true;

  const paymentsWebhookSecret = pick(values['payments-webhook-secret'], 'NUVO_DEV_PAYMENTS_WEBHOOK_SECRET') ?? null;

  const d = DEFAULT_SIGNIN_LIMITS;
  const count = (flag: string, envName: string, fallback: number) =>
    parseWhole(pick(values[flag as keyof typeof values] as string | undefined, envName), flag, fallback, 0);
  const seconds = (flag: string, envName: string, fallbackMs: number) =>
    1000 *
    parseSeconds(pick(values[flag as keyof typeof values] as string | undefined, envName), flag, fallbackMs / 1000);
  const signInLimits: SignInLimits = {
    accountFreeFailures: count('signin-free-failures', 'NUVO_DEV_SIGNIN_FREE_FAILURES', d.accountFreeFailures),
    addressFreeFailures: count(
      'signin-address-free-failures',
      'NUVO_DEV_SIGNIN_ADDRESS_FREE_FAILURES',
      d.addressFreeFailures,
    ),
    maxDelayMs: seconds('signin-max-delay', 'NUVO_DEV_SIGNIN_MAX_DELAY', d.maxDelayMs),
    twoStepFreeFailures: d.twoStepFreeFailures,
    twoStepLockoutFailures: parseWhole(
      pick(values['two-step-lockout-failures'], 'NUVO_DEV_TWO_STEP_LOCKOUT_FAILURES'),
      'two-step-lockout-failures',
      d.twoStepLockoutFailures,
      1,
    ),
    twoStepLockoutMs: seconds('two-step-lockout', 'NUVO_DEV_TWO_STEP_LOCKOUT', d.twoStepLockoutMs),
  };

  return {
    kind: 'run',
    config: {
      host,
      port,
      dbPath,
      demo,
      clientDist,
      desktopOrigin,
      logLevel: level as LogLevel,
      accessTtlSeconds,
      refreshTtlSeconds,
      outboxDir,
      demoAccounts: parseDemoAccounts(env),
      publicOrigin,
      signInLimits,
      aiEndpoint,
      aiTimeoutMs,
      speechEndpoint,
      outsideCalendar,
      newsFeedUrl,
      ...(paymentsWebhookSecret ? { paymentsWebhookSecret } : {}),
    },
  };
}

/** A news feed address: fetched by the service, so https unless on this machine, with no credentials in it. */
export function parseFeedUrl(value: string | undefined): string | null {
  if (value === undefined || value.trim() === '') return null;
  let url: URL;
  try {
    url = new URL(value.trim());
  } catch {
    throw new ConfigError(`The news feed "${value}" is not an address like https://example.org/feed.xml.`);
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:')
    throw new ConfigError('The news feed must be an http or https address.');
  if (url.protocol === 'http:' && !isLoopbackHost(url.hostname)) {
    throw new ConfigError('The news feed must use https unless it is on this machine (127.0.0.1, ::1, localhost).');
  }
  if (url.username || url.password) throw new ConfigError('The news feed must not contain a user name or password.');
  return url.href;
}

const LOOPBACK_HOSTS = new Set(['localhost', '[::1]']);

function isLoopbackHost(hostname: string): boolean {
  return LOOPBACK_HOSTS.has(hostname) || /^127(\.\d{1,3}){3}$/.test(hostname);
}

/**
 * The AI endpoint's base address, without a trailing slash or "/v1" (the provider adds
 * "/v1/chat/completions"). Chart text travels to it, so it is https unless it stays on this
 * machine, and it carries no user name or password (they would show in every log of the address).
 */
export function parseAiEndpoint(value: string | undefined, what = 'AI endpoint'): string | null {
  if (value === undefined) return null;
  let url: URL;
  try {
    url = new URL(value.trim());
  } catch {
    throw new ConfigError(`The ${what} "${value}" is not an address like http://127.0.0.1:8765.`);
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') {
    throw new ConfigError(`The ${what} must be an http or https address.`);
  }
  if (url.protocol === 'http:' && !isLoopbackHost(url.hostname)) {
    throw new ConfigError(`The ${what} must use https unless it is on this machine (127.0.0.1, ::1, localhost).`);
  }
  if (url.username || url.password) {
    throw new ConfigError(`The ${what} must not contain a user name or password.`);
  }
  if (url.search || url.hash) throw new ConfigError(`The ${what} must not have a query or fragment.`);
  const base = url.pathname.replace(/\/+$/, '').replace(/\/v1$/, '');
  return `${url.origin}${base}`;
}

export function parseDemoAccounts(env: Env): DemoAccountSettings {
  const d = DEFAULT_DEMO_ACCOUNTS;
  const text = (name: string, fallback: string) => {
    const value = env[name];
    return value === undefined || value === '' ? fallback : value;
  };
  const clinicianPassword = text('NUVO_DEV_DEMO_CLINICIAN_PASSWORD', d.clinicianPassword);
  const adminPassword = text('NUVO_DEV_DEMO_ADMIN_PASSWORD', d.adminPassword);
  const clientPassword = text('NUVO_DEV_DEMO_CLIENT_PASSWORD', d.clientPassword);
  for (const [name, value] of [
    ['NUVO_DEV_DEMO_CLINICIAN_PASSWORD', clinicianPassword],
    ['NUVO_DEV_DEMO_ADMIN_PASSWORD', adminPassword],
    ['NUVO_DEV_DEMO_CLIENT_PASSWORD', clientPassword],
  ] as const) {
    // The service refuses shorter passwords at sign-up; a demo account should be usable the same way.
    if (value.length < 8) throw new ConfigError(`${name} must be at least 8 characters.`);
  }
  const totpSecret = text('NUVO_DEV_DEMO_TOTP_SECRET', d.totpSecret).replace(/\s+/g, '').toUpperCase();
  if (!/^[A-Z2-7]{16,}=*$/.test(totpSecret)) {
    throw new ConfigError('NUVO_DEV_DEMO_TOTP_SECRET must be a base32 secret of at least 16 letters.');
  }
  const codesText = env.NUVO_DEV_DEMO_BACKUP_CODES;
  const backupCodes =
    codesText === undefined || codesText.trim() === ''
      ? [...d.backupCodes]
      : codesText.split(',').map((code) => code.trim().toUpperCase());
  if (backupCodes.some((code) => !/^[A-Z0-9]{4}-[A-Z0-9]{4}$/.test(code))) {
    throw new ConfigError('NUVO_DEV_DEMO_BACKUP_CODES must be a comma-separated list of XXXX-XXXX codes.');
  }
  return { clinicianPassword, adminPassword, clientPassword, totpSecret, backupCodes };
}

function parseSeconds(value: string | undefined, flag: string, fallback: number): number {
  if (value === undefined) return fallback;
  const seconds = /^\d{1,9}$/.test(value.trim()) ? Number(value.trim()) : NaN;
  if (!Number.isInteger(seconds) || seconds < 1) {
    throw new ConfigError(`--${flag} must be a whole number of seconds, at least 1.`);
  }
  return seconds;
}

function parseWhole(value: string | undefined, flag: string, fallback: number, min: number): number {
  if (value === undefined) return fallback;
  const number = /^\d{1,9}$/.test(value.trim()) ? Number(value.trim()) : NaN;
  if (!Number.isInteger(number) || number < min) {
    throw new ConfigError(`--${flag} must be a whole number, at least ${min}.`);
  }
  return number;
}

/** $XDG_DATA_HOME (only when absolute, as the XDG rules say) or ~/.local/share. */
export function defaultDbPath(env: Env, home: string): string {
  const xdg = env.XDG_DATA_HOME;
  const dataHome = xdg && path.isAbsolute(xdg) ? xdg : path.join(home, '.local', 'share');
  return path.join(dataHome, 'nuvo-devservice', 'devservice.db');
}

function parsePort(value: string | undefined): number {
  if (value === undefined) return DEFAULT_PORT;
  const port = /^\d{1,5}$/.test(value.trim()) ? Number(value.trim()) : NaN;
  if (!Number.isInteger(port) || port > 65535) {
    throw new ConfigError(`The port "${value}" is not a number from 0 to 65535.`);
  }
  return port;
}

function parseSwitch(value: string | undefined, name: string): boolean | undefined {
  if (value === undefined || value.trim() === '') return undefined;
  const word = value.trim().toLowerCase();
  if (['1', 'on', 'true', 'yes'].includes(word)) return true;
  if (['0', 'off', 'false', 'no'].includes(word)) return false;
  throw new ConfigError(`${name} must be on or off, not "${value}".`);
}

function argumentErrorSentence(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error);
  // node:util's messages are long and mention its own option syntax; keep the useful part.
  const unknown = /Unknown option '([^']+)'/.exec(message);
  if (unknown) return `Unknown option ${unknown[1]}.`;
  const missing = /Option '(?:-\w, )?(--[\w-]+)[^']*' argument missing/.exec(message);
  if (missing) return `The option ${missing[1]} needs a value.`;
  const positional = /Unexpected argument '([^']+)'/.exec(message);
  if (positional) return `Unexpected argument ${positional[1]}.`;
  return message.endsWith('.') ? message : `${message}.`;
}
