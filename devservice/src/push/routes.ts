import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { badRequest, bodyOf, text } from '../http.js';

/** Where the mobile shell's notifications go; the stand-in only records the devices. */
export const pushRoutes: FastifyPluginAsync = async (app) => {
  app.post('/push/register', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const fields = bodyOf(request);
    const token = text(fields, 'token', { max: 4096 });
    const platform = text(fields, 'platform', { max: 16 }).toLowerCase();
    if (!token) throw badRequest('The device token is missing.');
    if (platform !== 'ios' && platform !== 'android') throw badRequest('The platform must be ios or android.');
    // A device moves to whoever signed in on it last.
    app.db
      .prepare(
        `INSERT INTO push_devices (token, therapist_id, platform, created_at) VALUES (?, ?, ?, ?)
         ON CONFLICT (token) DO UPDATE SET therapist_id = excluded.therapist_id, platform = excluded.platform`,
      )
      .run(token, therapistId, platform, new Date().toISOString());
    return { ok: true };
  });

  app.post('/push/unregister', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const token = text(bodyOf(request), 'token', { max: 4096 });
    app.db.prepare('DELETE FROM push_devices WHERE token = ? AND therapist_id = ?').run(token, therapistId);
    return { ok: true };
  });
};
