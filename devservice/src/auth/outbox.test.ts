import { readdirSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { tempDir, testConfig } from '../testing.js';

const cleanups: (() => void)[] = [];
afterEach(() => cleanups.splice(0).forEach((fn) => fn()));

describe('outbox', () => {
  it('writes each message as a private JSON file a developer can open', async () => {
    const { dir, cleanup } = tempDir();
    cleanups.push(cleanup);
    const outbox = path.join(dir, 'outbox');
    const app = buildServer(testConfig({ demo: true, outboxDir: outbox }));
    await app.inject({
      method: 'POST',
      url: '/api/auth/forgot-password',
      payload: { email: 'trainee@demo.nuvo.test' },
    });
    await app.close();
    const files = readdirSync(outbox);
    expect(files).toHaveLength(1);
    const file = path.join(outbox, files[0] as string);
    expect(statSync(file).mode & 0o077).toBe(0);
    const message = JSON.parse(readFileSync(file, 'utf8'));
    expect(message).toMatchObject({ to: 'trainee@demo.nuvo.test', subject: 'Reset your Nuvo password' });
    // The service's own address when no public origin is set.
    expect(message.link).toMatch(/^http:\/\/127\.0\.0\.1:0\/reset-password\?token=/);
  });
});
