import { type ChildProcess, execFileSync, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { connect, createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, test } from '@playwright/test';
import { writeTinyNerModel } from '../tinyNerModel';
import { startSessionBus } from './keyring';

const here = path.dirname(fileURLToPath(import.meta.url));
export const clientDir = path.resolve(here, '..', '..');
export const repoDir = path.resolve(clientDir, '..');
const buildDir = path.join(repoDir, 'build', 'desktop-e2e');
export const clientDist = path.join(buildDir, 'client-dist');
export const SIDECAR_NAME = 'nuvo-llm-server';
export const sidecarBuildDir = path.join(repoDir, 'build', 'sidecar');
const sidecarProgram = path.join(sidecarBuildDir, SIDECAR_NAME);

/**
 * Whether nothing listens on the loopback port. Asked by connecting rather than by listening:
 * the connections an earlier program closed linger in TIME_WAIT for a minute, which refuses a
 * test listener but not the local model server, so only a live listener counts as taken.
 */
export function portIsFree(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(false);
    });
    socket.once('error', () => resolve(true));
  });
}

function anyFreePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

/**
 * The service address is compiled into the client and the program, so the port is chosen at
 * build time. The last one is kept while it stays free, which keeps repeated runs incremental.
 */
export async function servicePort(): Promise<number> {
  const remembered = path.join(buildDir, 'port');
  const last = existsSync(remembered) ? Number(readFileSync(remembered, 'utf8')) : 0;
  const port = last > 0 && (await portIsFree(last)) ? last : await anyFreePort();
  mkdirSync(buildDir, { recursive: true });
  writeFileSync(remembered, String(port));
  return port;
}

const ENTITY_MODEL_ROOT = '/models/';

/** A test build of the program (automation allowed) whose client talks to the given origin. */
export function buildDesktop(origin: string): string {
  const dist = clientDist;
  const hostBuild = path.join(buildDir, 'host');
  // The test program carries a tiny generated entity model in its own pages, as a deployment
  // would carry the real one, so the window's scrub runs the real runtime from its own origin.
  const env = { ...process.env, NUVO_SERVICE_ORIGIN: origin, NUVO_ENTITY_MODEL_ROOT: ENTITY_MODEL_ROOT };
  const run = (file: string, args: string[], cwd = repoDir) =>
    execFileSync(file, args, { cwd, env, stdio: ['ignore', 'ignore', 'inherit'] });
  run('npx', ['vite', 'build', '--outDir', dist, '--emptyOutDir', '--logLevel', 'error'], clientDir);
  writeTinyNerModel(path.join(dist, ...ENTITY_MODEL_ROOT.split('/').filter(Boolean)));
  run('cmake', [
    '-S',
    'host',
    '-B',
    hostBuild,
    '-G',
    'Ninja',
    '-DNUVO_TEST_HOOKS=ON',
    '-DCMAKE_BUILD_TYPE=RelWithDebInfo',
    `-DNUVO_SERVICE_ORIGIN=${origin}`,
    `-DNUVO_CLIENT_DIST=${dist}`,
  ]);
  run('cmake', ['--build', hostBuild, '--target', 'nuvo_desktop']);
  // The local model server goes beside the program, as a release lays them out.
  if (existsSync(sidecarProgram)) {
    copyFileSync(sidecarProgram, path.join(hostBuild, SIDECAR_NAME));
    chmodSync(path.join(hostBuild, SIDECAR_NAME), 0o755);
  }
  return path.join(hostBuild, 'nuvo_desktop');
}

const BUILD_ENV = 'NUVO_DESKTOP_E2E_BUILD';

export interface DesktopBuild {
  /** The service address compiled in. */
  origin: string;
  port: number;
  binary: string;
}

/** Builds the program once for the whole run (global setup); the specs read what was built. */
export async function buildOnce(): Promise<void> {
  const port = await servicePort();
  const origin = `http://127.0.0.1:${port}`;
  const built: DesktopBuild = { origin, port, binary: buildDesktop(origin) };
  process.env[BUILD_ENV] = JSON.stringify(built);
}

export function desktopBuild(): DesktopBuild {
  const built = process.env[BUILD_ENV];
  if (!built) throw new Error('The desktop program was not built: run the specs through e2e/desktop/playwright.config.ts.');
  return JSON.parse(built) as DesktopBuild;
}

export interface Sandbox {
  dir: string;
  /** Whether a Secret Service runs on the sandbox's session bus. */
  keyring: boolean;
  env: NodeJS.ProcessEnv;
  /** Addresses the program handed to the system opener, one per line. */
  opened(): string[];
  cleanup(): void;
}

/**
 * Its own home and data folders, a stand-in "xdg-open" first on PATH that only records, and its
 * own session bus with a keyring on it, as a desktop session has (`keyring: false` leaves it out).
 */
export function sandbox({ keyring = true }: { keyring?: boolean } = {}): Sandbox {
  const dir = mkdtempSync(path.join(tmpdir(), 'nuvo-desktop-e2e-'));
  const bin = path.join(dir, 'bin');
  mkdirSync(bin);
  const record = path.join(dir, 'opened.txt');
  writeFileSync(record, '');
  const opener = path.join(bin, 'xdg-open');
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$1" >> ${JSON.stringify(record)}\n`);
  chmodSync(opener, 0o755);
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    PATH: `${bin}:${process.env.PATH ?? ''}`,
    HOME: dir,
    XDG_DATA_HOME: path.join(dir, 'data'),
    XDG_CACHE_HOME: path.join(dir, 'cache'),
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    // The web process fills mesa_shader_cache here and goes on writing after the window has
    // closed, so removing the folder raced it (ENOTEMPTY); a throwaway run needs no cache.
    MESA_SHADER_CACHE_DISABLE: 'true',
  };
  const bus = startSessionBus(dir, env, { keyring });
  Object.assign(env, bus.env);
  return {
    dir,
    keyring,
    env,
    opened: () => readFileSync(record, 'utf8').split('\n').filter(Boolean),
    // The program's helpers may still be writing caches for a moment after it closes.
    cleanup: () => {
      bus.stop();
      rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
}

/** Starts a program and resolves once a line of its output matches (or rejects after a while). */
export function startProcess(file: string, args: string[], env: NodeJS.ProcessEnv, ready: RegExp, name: string): Promise<ChildProcess> {
  return new Promise((resolve, reject) => {
    const child = spawn(file, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    const timer = setTimeout(() => reject(new Error(`${name} did not start:\n${output}`)), 30_000);
    const watch = (chunk: Buffer) => {
      output += chunk.toString();
      if (ready.test(output)) {
        clearTimeout(timer);
        resolve(child);
      }
    };
    child.stdout?.on('data', watch);
    child.stderr?.on('data', watch);
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`${name} exited (${code}) before it was ready:\n${output}`));
    });
  });
}

export function stop(child: ChildProcess | undefined): Promise<void> {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once('exit', () => resolve());
    child.kill('SIGTERM');
    setTimeout(() => child.kill('SIGKILL'), 5000).unref();
  });
}

/** devservice with demo data on the port compiled into the program. */
export function startService(port: number, env: NodeJS.ProcessEnv): Promise<ChildProcess> {
  return startProcess(
    'node',
    [
      path.join(repoDir, 'devservice', 'dist', 'main.js'),
      '--port',
      String(port),
      '--db',
      ':memory:',
      '--demo',
      '--client-dist',
      clientDist,
      '--log-level',
      'warn',
    ],
    env,
    /devservice listening/,
    'devservice',
  );
}

export interface Driver {
  driver: WebDriver;
  process: ChildProcess;
  /** The latest output of the driver and of the program it started (the program's lines land here). */
  output(): string;
}

const KEPT_OUTPUT = 256 * 1024;

/** WebKitWebDriver on a free port, once its status call says it is up. */
export async function startDriver(env: NodeJS.ProcessEnv): Promise<Driver> {
  const port = await anyFreePort();
  const child = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const keep = (chunk: Buffer) => {
    output = (output + chunk.toString()).slice(-KEPT_OUTPUT);
  };
  child.stdout.on('data', keep);
  child.stderr.on('data', keep);
  const deadline = Date.now() + 30_000;
  while (!(await fetch(`http://127.0.0.1:${port}/status`).catch(() => null))?.ok) {
    if (Date.now() > deadline || child.exitCode !== null) throw new Error('WebKitWebDriver did not start.');
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  return { driver: new WebDriver(`http://127.0.0.1:${port}`), process: child, output: () => output };
}

/** The few WebDriver calls the test needs, over plain HTTP. */
export class WebDriver {
  private session = '';
  constructor(private readonly base: string) {}

  private async call(method: string, route: string, body?: unknown): Promise<unknown> {
    const response = await fetch(`${this.base}${route}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
    const answer = (await response.json()) as { value: unknown };
    if (!response.ok) throw new Error(`WebDriver ${method} ${route}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  async start(binary: string): Promise<void> {
    const value = (await this.call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: [] } } },
    })) as { sessionId: string };
    this.session = value.sessionId;
  }

  async end(): Promise<void> {
    if (this.session) await this.call('DELETE', `/session/${this.session}`).catch(() => undefined);
    this.session = '';
  }

  url(): Promise<string> {
    return this.call('GET', `/session/${this.session}/url`) as Promise<string>;
  }

  script<T>(source: string, args: unknown[] = []): Promise<T> {
    return this.call('POST', `/session/${this.session}/execute/async`, { script: source, args }) as Promise<T>;
  }

  async navigate(url: string): Promise<void> {
    await this.call('POST', `/session/${this.session}/url`, { url });
  }

  /** Sizes the window's outer frame, so screenshots come out the same on every display. */
  async resize(width: number, height: number): Promise<void> {
    await this.call('POST', `/session/${this.session}/window/rect`, { width, height });
  }

  /** The window as a PNG. */
  async screenshot(): Promise<Buffer> {
    return Buffer.from((await this.call('GET', `/session/${this.session}/screenshot`)) as string, 'base64');
  }

  /** Acts on the first element found, waiting for it while the page loads on demand. */
  private async withElement(using: 'xpath' | 'css selector', value: string, act: (id: string) => Promise<unknown>, timeoutMs: number) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        const found = (await this.call('POST', `/session/${this.session}/element`, { using, value })) as Record<string, string>;
        await act(Object.values(found)[0] ?? '');
        return;
      } catch (error) {
        if (Date.now() > deadline) throw error;
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
    }
  }

  /** Clicks through the driver, as a pointer would: the first button with exactly this text. */
  clickButton(text: string, timeoutMs = 15_000): Promise<void> {
    return this.click(`//button[normalize-space(.)=${JSON.stringify(text)}]`, timeoutMs, 'xpath');
  }

  click(selector: string, timeoutMs = 15_000, using: 'xpath' | 'css selector' = 'css selector'): Promise<void> {
    return this.withElement(using, selector, (id) => this.call('POST', `/session/${this.session}/element/${id}/click`, {}), timeoutMs);
  }

  /** Types into a field as a keyboard would. */
  type(selector: string, text: string, timeoutMs = 15_000): Promise<void> {
    return this.withElement(
      'css selector',
      selector,
      (id) => this.call('POST', `/session/${this.session}/element/${id}/value`, { text }),
      timeoutMs,
    );
  }
}

export const DEMO_PASSWORD = process.env.NUVO_DEV_DEMO_CLINICIAN_PASSWORD || 'nuvo-demo-clinician';
export const WINDOW_ORIGIN = 'nuvo://localhost';

/** Signs a demo clinician in on the window's own sign-in page and waits for their home and name. */
export async function signInWindow(driver: WebDriver, who: { email: string; home: string; name: string }): Promise<void> {
  // A fresh computer: nothing in web storage and no session left in the keyring by an earlier sign-in.
  await driver.script(`const done = arguments[0];
    localStorage.clear();
    sessionStorage.clear();
    Promise.all(['clinician', 'admin', 'client'].map((realm) => window.__NUVO__.invoke('session_token_delete', { realm }))).then(
      () => done(),
      () => done(),
    );`);
  await driver.navigate(`${WINDOW_ORIGIN}/login`);
  await expect.poll(() => driver.url(), { timeout: 30_000 }).toBe(`${WINDOW_ORIGIN}/login`);
  await driver.type('input[autocomplete=email]', who.email);
  await driver.type('input[autocomplete=current-password]', DEMO_PASSWORD);
  await driver.clickButton('Sign in');
  await expect.poll(() => driver.url(), { timeout: 30_000 }).toBe(`${WINDOW_ORIGIN}${who.home}`);
  await expect
    .poll(() => driver.script<string>('arguments[0](document.querySelector("[data-testid=signed-in-name]")?.textContent ?? "")'), {
      timeout: 30_000,
    })
    .toBe(who.name);
}

/**
 * The bearer the page sends, caught from its next service call (made by going to the caseload
 * inside the page): the window keeps it in memory only.
 */
export async function accessTokenInUse(driver: WebDriver): Promise<string> {
  return driver.script<string>(`
    const done = arguments[0];
    const original = window.fetch;
    window.fetch = (input, init) => {
      const bearer = new Headers(init && init.headers).get('Authorization');
      if (bearer) { window.fetch = original; done(bearer.slice('Bearer '.length)); }
      return original(input, init);
    };
    history.pushState({}, '', '/patients');
    dispatchEvent(new PopStateEvent('popstate'));`);
}

/** The window as it looks now, kept with the test's results under the given name. */
export async function saveScreenshot(driver: WebDriver, name: string): Promise<string> {
  const file = test.info().outputPath(`${name}.png`);
  mkdirSync(path.dirname(file), { recursive: true });
  // A snapshot taken in the same moment as a render can show the frame before it, or miss the
  // fixed header and sidebar the window paints on their own layers a frame later.
  await driver.script('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 250)));');
  writeFileSync(file, await driver.screenshot());
  return file;
}

export const TEST_MODEL = 'Test model';
/** The program's data folder under the user's data location. */
const APP_IDENTIFIER = 'app.nuvo.desktop';

/**
 * A generated model already in the program's models folder, and the catalogue the local model
 * server read on an earlier online run, offering it beside a larger option. With `chosen` the
 * choice is recorded too, as after a finished setup; without it the clinician makes it in the
 * window. The download addresses are never used, since the file is already there (the server
 * still checks its size and checksum before loading it). Answers the models folder.
 */
export function prepareModelFolder(env: NodeJS.ProcessEnv, { chosen }: { chosen: boolean }): string {
  const models = path.join(env.XDG_DATA_HOME ?? '', APP_IDENTIFIER, 'models');
  mkdirSync(models, { recursive: true });
  const file = path.join(models, 'tiny.gguf');
  // Run as its own program: its first line names the system Python, which has numpy.
  execFileSync(
    path.join(repoDir, 'sidecar', 'tools', 'make_test_model.py'),
    [file, '--gguf-py', path.join(sidecarBuildDir, 'llama.cpp', 'gguf-py')],
    { stdio: ['ignore', 'ignore', 'inherit'] },
  );
  const data = readFileSync(file);
  const offers = [
    {
      key: 'tiny',
      name: TEST_MODEL,
      tagline: 'Generated for this test',
      size_bytes: data.length,
      url: 'https://nuvo.example/downloads/desktop/models/tiny.gguf',
      sha256: createHash('sha256').update(data).digest('hex'),
    },
    {
      key: 'larger',
      name: 'Larger model',
      tagline: 'Never downloaded here',
      size_bytes: 4_831_838_208,
      min_ram_gb: 16,
      url: 'https://nuvo.example/downloads/desktop/models/larger.gguf',
      sha256: 'ab'.repeat(32),
    },
  ];
  writeFileSync(path.join(models, 'catalogue.json'), JSON.stringify({ models: offers }));
  if (chosen) writeFileSync(path.join(models, 'selection.json'), JSON.stringify(offers[0]));
  return models;
}

/** Whether the local model server was built and placed beside the program. */
export const sidecarBeside = (binary: string) => existsSync(path.join(path.dirname(binary), SIDECAR_NAME));

/** Whether the local model server beside the program answers with its model loaded. */
export async function localModelLoaded(): Promise<boolean> {
  const answer = await fetch('http://127.0.0.1:8765/health').catch(() => null);
  if (!answer?.ok) return false;
  const body = (await answer.json().catch(() => ({}))) as { model_loaded?: unknown };
  return body.model_loaded === true;
}

/** Ends the window's session, which closes the program, then its driver, the service and the sandbox. */
export async function closeWindow(parts: {
  driver?: WebDriver;
  driverProcess?: ChildProcess;
  service?: ChildProcess;
  box?: Sandbox;
}): Promise<void> {
  await parts.driver?.end();
  // Give the program's helper processes a moment to go before their driver does.
  await new Promise((resolve) => setTimeout(resolve, 500));
  await stop(parts.driverProcess);
  await stop(parts.service);
  parts.box?.cleanup();
}
