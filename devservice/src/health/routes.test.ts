import { describe, expect, it } from 'vitest';
import { SERVICE_VERSION } from '../config.js';
import { buildServer } from '../server.js';
import { testConfig } from '../testing.js';

describe('GET /api/health', () => {
  it.each([true, false])('reports the service with demo data %s', async (demo) => {
    const app = buildServer(testConfig({ demo }));
    try {
      const response = await app.inject({ method: 'GET', url: '/api/health' });
      expect(response.statusCode).toBe(200);
      expect(response.json()).toEqual({ status: 'ok', service: 'nuvo-devservice', demo, version: SERVICE_VERSION });
    } finally {
      await app.close();
    }
  });

  it('carries the package version', async () => {
    const pkg = await import('../../package.json', { with: { type: 'json' } });
    expect(SERVICE_VERSION).toBe(pkg.default.version);
  });
});
