import type { FastifyInstance } from 'fastify';
import { afterEach, describe, expect, it } from 'vitest';
import { buildServer } from '../server.js';
import { bearerFor, DESKTOP, testConfig } from '../testing.js';

let app: FastifyInstance;
afterEach(() => app.close());

const devices = () => app.db.prepare('SELECT token, therapist_id, platform FROM push_devices').all();

describe('push devices', () => {
  it('registers a device for the signed-in clinician, moves it on a new sign-in, and unregisters it', async () => {
    app = buildServer(testConfig({ demo: true }));
    const lena = await bearerFor(app, 'licensed@demo.nuvo.test');
    const amir = await bearerFor(app, 'associate@demo.nuvo.test');
    const register = (headers: Record<string, string>, payload: object) =>
      app.inject({ method: 'POST', url: '/api/push/register', headers, payload });

    expect((await register(lena, { token: 'device-1', platform: 'iOS' })).json()).toEqual({ ok: true });
    expect((await register(amir, { token: 'device-1', platform: 'ios' })).statusCode).toBe(200);
    expect(devices()).toEqual([{ token: 'device-1', therapist_id: 2, platform: 'ios' }]);

    // Only the device's current owner can remove it.
    await app.inject({ method: 'POST', url: '/api/push/unregister', headers: lena, payload: { token: 'device-1' } });
    expect(devices()).toHaveLength(1);
    await app.inject({ method: 'POST', url: '/api/push/unregister', headers: amir, payload: { token: 'device-1' } });
    expect(devices()).toHaveLength(0);

    expect((await register(lena, { token: 'd', platform: 'web' })).json().error).toBe(
      'The platform must be ios or android.',
    );
    expect((await register(DESKTOP, { token: 'd', platform: 'ios' })).statusCode).toBe(401);
  });
});
