import { readFileSync } from 'node:fs';
import { homedir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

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
}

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

  return {
    kind: 'run',
    config: { host, port, dbPath, demo, clientDist, desktopOrigin, logLevel: level as LogLevel },
  };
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
