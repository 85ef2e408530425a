import { type ChildProcess, execFileSync, spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { stop } from './support';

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

export interface PrivateBus {
  address: string;
  daemon: ChildProcess;
}

/** Starts the bus and resolves with its address (printed on its first line). */
export function startPrivateBus(dir: string): Promise<PrivateBus> {
  const config = path.join(dir, 'session-bus.conf');
  writeFileSync(config, BUS_CONFIG);
  return new Promise((resolve, reject) => {
    const daemon = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    let output = '';
    const timer = setTimeout(() => reject(new Error('dbus-daemon printed no address')), 10_000);
    daemon.stdout.on('data', (chunk: Buffer) => {
      output += chunk.toString();
      const line = output.split('\n')[0];
      if (output.includes('\n') && line) {
        clearTimeout(timer);
        resolve({ address: line.trim(), daemon });
      }
    });
    daemon.once('exit', (code) => reject(new Error(`dbus-daemon exited (${code})`)));
  });
}

/**
 * gnome-keyring's Secret Service on that bus, with a login keyring made and unlocked by the
 * given password (as a desktop session's sign-in does). It leaves when the bus goes.
 */
export function startKeyring(env: NodeJS.ProcessEnv): void {
  execFileSync('gnome-keyring-daemon', ['--unlock', '--components=secrets', '--daemonize'], {
    env,
    input: 'test-keyring-password',
    stdio: ['pipe', 'ignore', 'inherit'],
    timeout: 15_000,
  });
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

export async function stopBus(bus: PrivateBus | undefined): Promise<void> {
  await stop(bus?.daemon);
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
export function findInFiles(dirs: string[], needles: string[]): { searched: number; found: string[] } {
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
  return { searched: files.length, found };
}
