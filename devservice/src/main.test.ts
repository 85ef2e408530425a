import { type ChildProcess, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { DEVSERVICE_DIR } from './config.js';
import { tempDir, writeFixtureDist } from './testing.js';

const cleanups: (() => void)[] = [];
afterEach(() => {
  while (cleanups.length) cleanups.pop()!();
});

function start(args: string[]): { child: ChildProcess; output: () => { stdout: string; stderr: string } } {
  const child = spawn(process.execPath, ['--import', 'tsx', 'src/main.ts', '--log-level', 'warn', ...args], {
    cwd: DEVSERVICE_DIR,
    env: { ...process.env, NUVO_DEV_PORT: '', NUVO_DEV_DB: '' },
  });
  cleanups.push(() => child.kill('SIGKILL'));
  let stdout = '';
  let stderr = '';
  child.stdout!.on('data', (chunk: Buffer) => (stdout += chunk.toString()));
  child.stderr!.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
  return { child, output: () => ({ stdout, stderr }) };
}

const exited = (child: ChildProcess) =>
  new Promise<number | null>((resolve) => {
    if (child.exitCode !== null) resolve(child.exitCode);
    else child.once('exit', (code) => resolve(code));
  });

async function waitFor<T>(child: ChildProcess, probe: () => T | undefined, stderr: () => string): Promise<T> {
  for (;;) {
    const value = probe();
    if (value !== undefined) return value;
    if (child.exitCode !== null) throw new Error(`devservice exited with ${child.exitCode}: ${stderr()}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

describe('devservice command', () => {
  it('prints where it listens, serves, and stops cleanly on SIGTERM', async () => {
    const tmp = tempDir();
    cleanups.push(tmp.cleanup);
    const dist = writeFixtureDist(tmp.dir);
    const db = path.join(tmp.dir, 'data', 'dev.db');
    const { child, output } = start(['--port', '0', '--no-demo', '--db', db, '--client-dist', dist]);

    const line = await waitFor(
      child,
      () => /^devservice listening on .*$/m.exec(output().stdout)?.[0],
      () => output().stderr,
    );
    const match = /^devservice listening on http:\/\/127\.0\.0\.1:(\d+) \(demo data: off, db: (.+)\)$/.exec(line);
    expect(match?.[2]).toBe(db);

    const health = await fetch(`http://127.0.0.1:${match![1]}/api/health`);
    expect(await health.json()).toMatchObject({ status: 'ok', demo: false });

    child.kill('SIGTERM');
    expect(await exited(child)).toBe(0);
    expect(existsSync(db)).toBe(true);
  }, 20_000);

  it('refuses a bad flag with a sentence and exit status 2', async () => {
    const { child, output } = start(['--port', 'eighty']);
    expect(await exited(child)).toBe(2);
    expect(output().stderr.trim()).toBe(
      'devservice: The port "eighty" is not a number from 0 to 65535. Run with --help for the options.',
    );
  }, 20_000);

  it('says so when the port is taken', async () => {
    const blocker = net.createServer();
    await new Promise<void>((resolve) => blocker.listen(0, '127.0.0.1', resolve));
    cleanups.push(() => blocker.close());
    const { port } = blocker.address() as net.AddressInfo;

    const { child, output } = start(['--port', String(port), '--db', ':memory:']);
    expect(await exited(child)).toBe(1);
    expect(output().stderr.trim()).toBe(`devservice: Port ${port} on 127.0.0.1 is already in use.`);
  }, 20_000);
});
