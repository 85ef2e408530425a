import { describe, expect, it } from 'vitest';
import { type Config, ConfigError, DEFAULT_DEMO_ACCOUNTS, parseConfig } from './config.js';
import { DEFAULT_SIGNIN_LIMITS } from './rateLimit.js';

const context = { cwd: '/work/here', home: '/home/ana', devserviceDir: '/repo/devservice' };

function run(argv: string[], env: Record<string, string> = {}): Config {
  const parsed = parseConfig(argv, env, context);
  if (parsed.kind !== 'run') throw new Error('expected a run configuration');
  return parsed.config;
}

describe('parseConfig', () => {
  it('uses the defaults when nothing is given', () => {
    expect(run([])).toEqual({
      host: '127.0.0.1',
      port: 8787,
      dbPath: '/home/ana/.local/share/nuvo-devservice/devservice.db',
      demo: true,
      clientDist: '/repo/client/dist',
      desktopOrigin: 'nuvo://localhost',
      logLevel: 'info',
      accessTtlSeconds: 900,
      refreshTtlSeconds: 2592000,
      outboxDir: '/home/ana/.local/share/nuvo-devservice/outbox',
      demoAccounts: DEFAULT_DEMO_ACCOUNTS,
      publicOrigin: null,
      signInLimits: DEFAULT_SIGNIN_LIMITS,
      aiEndpoint: null,
      aiTimeoutMs: 120000,
      speechEndpoint: null,
      outsideCalendar: true,
      newsFeedUrl: null,
    });
  });

  it.each<[string, string[], Record<string, string>, Partial<Config>]>([
    ['env host and port', [], { NUVO_DEV_HOST: '0.0.0.0', NUVO_DEV_PORT: '9000' }, { host: '0.0.0.0', port: 9000 }],
    [
      'flags win over env',
      ['--host', '::1', '--port', '8799'],
      { NUVO_DEV_HOST: '0.0.0.0', NUVO_DEV_PORT: '9000' },
      { host: '::1', port: 8799 },
    ],
    ['port 0 picks a free port', ['--port', '0'], {}, { port: 0 }],
    [
      'news feed by env',
      [],
      { NUVO_DEV_NEWS_FEED: 'https://news.example.org/feed.xml' },
      { newsFeedUrl: 'https://news.example.org/feed.xml' },
    ],
    ['outside calendar off by env', [], { NUVO_DEV_OUTSIDE_CALENDAR: 'off' }, { outsideCalendar: false }],
    [
      'outside calendar flag wins',
      ['--outside-calendar'],
      { NUVO_DEV_OUTSIDE_CALENDAR: 'off' },
      { outsideCalendar: true },
    ],
    ['XDG data home', [], { XDG_DATA_HOME: '/data' }, { dbPath: '/data/nuvo-devservice/devservice.db' }],
    [
      'relative XDG data home is ignored',
      [],
      { XDG_DATA_HOME: 'rel' },
      { dbPath: '/home/ana/.local/share/nuvo-devservice/devservice.db' },
    ],
    ['relative --db resolves against the cwd', ['--db', 'x/dev.db'], {}, { dbPath: '/work/here/x/dev.db' }],
    ['in-memory database', [], { NUVO_DEV_DB: ':memory:' }, { dbPath: ':memory:' }],
    ['--no-demo', ['--no-demo'], {}, { demo: false }],
    ['demo off from env', [], { NUVO_DEV_DEMO: 'off' }, { demo: false }],
    ['--demo wins over env', ['--demo'], { NUVO_DEV_DEMO: '0' }, { demo: true }],
    ['empty env values count as unset', [], { NUVO_DEV_DEMO: '', NUVO_DEV_PORT: '' }, { demo: true, port: 8787 }],
    ['client dist resolves against the cwd', ['--client-dist', '../fixture'], {}, { clientDist: '/work/fixture' }],
    ['desktop origin', ['--desktop-origin', 'nuvo://app.local:9'], {}, { desktopOrigin: 'nuvo://app.local:9' }],
    [
      'public origin from env',
      [],
      { NUVO_DEV_PUBLIC_ORIGIN: 'https://App.Example' },
      { publicOrigin: 'https://app.example' },
    ],
    ['log level', ['--log-level=silent'], {}, { logLevel: 'silent' }],
    [
      'token lifetimes',
      ['--access-ttl', '3'],
      { NUVO_DEV_REFRESH_TTL: '60' },
      { accessTtlSeconds: 3, refreshTtlSeconds: 60 },
    ],
    ['no outbox folder for an in-memory database', ['--db', ':memory:'], {}, { outboxDir: null }],
    ['outbox folder', [], { NUVO_DEV_OUTBOX: 'mail' }, { outboxDir: '/work/here/mail' }],
    [
      'public origin, without a trailing slash',
      ['--public-origin', 'https://nuvo.example/'],
      {},
      { publicOrigin: 'https://nuvo.example' },
    ],
    [
      'AI endpoint on loopback over http',
      ['--ai-endpoint', 'http://127.0.0.1:8765/'],
      {},
      { aiEndpoint: 'http://127.0.0.1:8765' },
    ],
    [
      'AI endpoint on ::1, "/v1" dropped',
      [],
      { NUVO_DEV_AI_ENDPOINT: 'http://[::1]:8765/v1' },
      { aiEndpoint: 'http://[::1]:8765' },
    ],
    [
      'AI endpoint with a path over https',
      ['--ai-endpoint', 'https://ai.example/llm/v1/'],
      {},
      { aiEndpoint: 'https://ai.example/llm' },
    ],
    ['AI timeout', ['--ai-timeout', '30'], {}, { aiTimeoutMs: 30_000 }],
    [
      'speech endpoint from the environment',
      [],
      { NUVO_DEV_SPEECH_ENDPOINT: 'http://127.0.0.1:9100/v1' },
      { speechEndpoint: 'http://127.0.0.1:9100' },
    ],
    [
      'sign-in limits',
      ['--signin-free-failures', '1000', '--two-step-lockout', '60'],
      { NUVO_DEV_SIGNIN_ADDRESS_FREE_FAILURES: '0', NUVO_DEV_SIGNIN_MAX_DELAY: '30' },
      {
        signInLimits: {
          ...DEFAULT_SIGNIN_LIMITS,
          accountFreeFailures: 1000,
          addressFreeFailures: 0,
          maxDelayMs: 30_000,
          twoStepLockoutMs: 60_000,
        },
      },
    ],
    [
      'demo passwords and two-step settings from env',
      [],
      {
        NUVO_DEV_DEMO_CLINICIAN_PASSWORD: 'long enough',
        NUVO_DEV_DEMO_TOTP_SECRET: 'abcd efgh ijkl mnop',
        NUVO_DEV_DEMO_BACKUP_CODES: 'aaaa-bbbb, CCCC-1234',
      },
      {
        demoAccounts: {
          ...DEFAULT_DEMO_ACCOUNTS,
          clinicianPassword: 'long enough',
          totpSecret: 'ABCDEFGHIJKLMNOP',
          backupCodes: ['AAAA-BBBB', 'CCCC-1234'],
        },
      },
    ],
  ])('%s', (_name, argv, env, expected) => {
    expect(run(argv, env)).toMatchObject(expected);
  });

  it.each<[string, string[], Record<string, string>, RegExp]>([
    ['port out of range', ['--port', '70000'], {}, /port "70000" is not a number from 0 to 65535/],
    ['port not a number', [], { NUVO_DEV_PORT: '80a' }, /port "80a"/],
    ['demo switch not understood', [], { NUVO_DEV_DEMO: 'maybe' }, /NUVO_DEV_DEMO must be on or off/],
    ['unknown flag', ['--bogus'], {}, /^Unknown option --bogus\.$/],
    ['flag without its value', ['--port'], {}, /^The option --port needs a value\.$/],
    ['stray argument', ['serve'], {}, /^Unexpected argument serve\.$/],
    ['origin with a path', ['--desktop-origin', 'nuvo://localhost/app'], {}, /not an origin/],
    ['public origin of the app scheme', ['--public-origin', 'nuvo://localhost'], {}, /not an origin/],
    ['unknown log level', ['--log-level', 'loud'], {}, /log level must be one of/],
    ['empty host', ['--host', ' '], {}, /host must not be empty/],
    ['zero token lifetime', ['--access-ttl', '0'], {}, /--access-ttl must be a whole number of seconds/],
    ['public origin with a path', ['--public-origin', 'https://nuvo.example/app'], {}, /not an origin/],
    ['public origin of another scheme', [], { NUVO_DEV_PUBLIC_ORIGIN: 'javascript://x' }, /not an origin/],
    ['sign-in limit not a number', ['--signin-free-failures', '5x'], {}, /--signin-free-failures must be a whole/],
    ['no two-step lockout', ['--two-step-lockout-failures', '0'], {}, /at least 1/],
    [
      'short demo password',
      [],
      { NUVO_DEV_DEMO_ADMIN_PASSWORD: 'short' },
      /NUVO_DEV_DEMO_ADMIN_PASSWORD must be at least 8 characters/,
    ],
    ['AI endpoint without a scheme', ['--ai-endpoint', '127.0.0.1:8765'], {}, /not an address like/],
    ['AI endpoint of another scheme', ['--ai-endpoint', 'file:///tmp/x'], {}, /must be an http or https/],
    ['AI endpoint that is not a URL', [], { NUVO_DEV_AI_ENDPOINT: 'http://' }, /not an address like/],
    ['plain http AI endpoint off this machine', ['--ai-endpoint', 'http://10.0.0.5:8765'], {}, /must use https/],
    [
      'plain http news feed off this machine',
      ['--news-feed', 'http://news.example.org/rss'],
      {},
      /news feed must use https/,
    ],
    [
      'plain http AI endpoint on a look-alike host',
      ['--ai-endpoint', 'http://127.0.0.1.evil.example'],
      {},
      /must use https/,
    ],
    ['AI endpoint with a password', ['--ai-endpoint', 'https://me:pw@ai.example'], {}, /user name or password/],
    ['AI endpoint with a query', ['--ai-endpoint', 'https://ai.example/?key=1'], {}, /query or fragment/],
    ['zero AI timeout', ['--ai-timeout', '0'], {}, /--ai-timeout must be a whole number of seconds/],
    [
      'plain http speech endpoint off this machine',
      ['--speech-endpoint', 'http://10.0.0.5:9000'],
      {},
      /speech endpoint must use https/,
    ],
    ['bad two-step secret', [], { NUVO_DEV_DEMO_TOTP_SECRET: 'not base32!' }, /NUVO_DEV_DEMO_TOTP_SECRET/],
    ['bad backup code', [], { NUVO_DEV_DEMO_BACKUP_CODES: 'ABCD-EFGH,xyz' }, /NUVO_DEV_DEMO_BACKUP_CODES/],
  ])('refuses %s with a sentence', (_name, argv, env, message) => {
    let caught: unknown;
    try {
      parseConfig(argv, env, context);
    } catch (error) {
      caught = error;
    }
    expect(caught).toBeInstanceOf(ConfigError);
    expect((caught as Error).message).toMatch(message);
    expect((caught as Error).message).toMatch(/\.$/);
  });

  it('answers --help without validating the rest', () => {
    expect(parseConfig(['--help'], { NUVO_DEV_PORT: 'nope' }, context)).toEqual({ kind: 'help' });
  });
});
