import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';

/**
 * A private session bus for one test run: no service on it starts by activation (a test without
 * a keyring must not get one started behind its back), so only what the test starts is there.
 */
const BUS_CONFIG = `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`;

const pause = (ms: number) => Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);

function waitFor(done: () => boolean, what: string, limitMs = 15_000): void {
  const deadline = Date.now() + limitMs;
  while (!done()) {
    if (Date.now() > deadline) throw new Error(`${what} did not come up`);
    pause(100);
  }
}

/** Whether a Secret Service answers on the bus: secret-tool says so when no one owns the name. */
function secretServiceAnswers(env: NodeJS.ProcessEnv): boolean {
  try {
    execFileSync('secret-tool', ['search', 'application', 'app.nuvo.desktop'], { env, stdio: ['ignore', 'ignore', 'pipe'], timeout: 5000 });
    return true;
  } catch (error) {
    const stderr = String((error as { stderr?: Buffer }).stderr ?? '');
    return stderr.trim() === ''; // nothing found is an answer too
  }
}

export interface SessionBus {
  /** What the programs of the test need in their environment to use the bus. */
  env: Record<string, string>;
  stop(): void;
}

/**
 * A private session bus in `dir` for the programs of one test, with (unless told otherwise)
 * gnome-keyring's Secret Service on it, its login keyring made and unlocked by a password as a
 * desktop session's sign-in does. Synchronous, so a sandbox can set it up on its own.
 */
export function startSessionBus(dir: string, env: NodeJS.ProcessEnv, { keyring }: { keyring: boolean }): SessionBus {
  const config = path.join(dir, 'session-bus.conf');
  const socket = path.join(dir, 'bus');
  const runtime = path.join(dir, 'runtime');
  writeFileSync(config, BUS_CONFIG);
  mkdirSync(runtime, { mode: 0o700, recursive: true });
  const daemon = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', `--address=unix:path=${socket}`], { stdio: 'ignore' });
  const added = { DBUS_SESSION_BUS_ADDRESS: `unix:path=${socket}`, XDG_RUNTIME_DIR: runtime };
  const busEnv = { ...env, ...added };
  try {
    waitFor(() => existsSync(socket), 'The session bus');
    if (keyring) {
      execFileSync('gnome-keyring-daemon', ['--unlock', '--components=secrets', '--daemonize'], {
        env: busEnv,
        input: 'test-keyring-password',
        stdio: ['pipe', 'ignore', 'inherit'],
        timeout: 15_000,
      });
      waitFor(() => secretServiceAnswers(busEnv), 'The Secret Service');
    }
  } catch (error) {
    daemon.kill();
    throw error;
  }
  // The keyring daemon leaves with the bus.
  return { env: added, stop: () => void daemon.kill() };
}

/** What the keyring holds for an item of the program, or null. */
export function keyringLookup(env: NodeJS.ProcessEnv, item: string): string | null {
  try {
    return execFileSync('secret-tool', ['lookup', 'application', 'app.nuvo.desktop', 'item', item], {
      env,
      encoding: 'utf8',
      timeout: 10_000,
    });
  } catch {
    return null; // secret-tool exits non-zero when nothing matches
  }
}

function filesUnder(dir: string): string[] {
  if (!existsSync(dir)) return [];
  return readdirSync(dir).flatMap((name) => {
    const full = path.join(dir, name);
    const info = statSync(full, { throwIfNoEntry: false });
    if (!info) return [];
    return info.isDirectory() ? filesUnder(full) : info.isFile() ? [full] : [];
  });
}

/**
 * Every file under the folders that holds any of the needles, as text in UTF-8 or UTF-16 (the
 * web view keeps local storage values as UTF-16): "file: needle" lines, none when clean.
 */
export function findInFiles(dirs: string[], needles: string[]): { searched: number; files: string[]; found: string[] } {
  const files = dirs.flatMap(filesUnder);
  const found: string[] = [];
  for (const file of files) {
    const bytes = readFileSync(file);
    for (const needle of needles) {
      if (bytes.includes(Buffer.from(needle, 'utf8')) || bytes.includes(Buffer.from(needle, 'utf16le'))) {
        found.push(`${file}: ${needle}`);
      }
    }
  }
  return { searched: files.length, files, found };
}
