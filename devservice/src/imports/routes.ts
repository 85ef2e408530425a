import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { ApiError, badRequest, bodyOf, dateField, text } from '../http.js';
import { importCsv, importRows, importVendorCsv } from './store.js';
import { readVendorZip } from './vendorZip.js';

export const UPLOAD_INCOMPLETE = 'The upload did not arrive whole. Choose the file and try again.';

/** Bringing clients in: pasted CSV, the vendor's CSV, and the vendor's chart export ZIP. */
export const importRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: Parameters<typeof requireAccount>[0]) => requireAccount(request, 'clinician');

  app.post('/patients/bulk-import', async (request) =>
    importCsv(app.db, me(request), text(bodyOf(request), 'csv', { max: 5_000_000, trim: false })),
  );

  app.post('/patients/simplepractice-import', async (request) => {
    const body = bodyOf(request);
    return importVendorCsv(
      app.db,
      me(request),
      text(body, 'csv', { max: 5_000_000, trim: false }),
      text(body, 'timezone', { max: 64 }),
    );
  });

  // Multipart only for this area's upload; the limit keeps a runaway file out of memory.
  await app.register(fastifyMultipart, { limits: { fileSize: 50 * 1024 * 1024, files: 1, fields: 4 } });

  app.post('/migration/simplepractice/upload', async (request) => {
    me(request);
    if (!request.isMultipart()) throw badRequest('Choose your SimplePractice export ZIP first.');
    let zip: Buffer | null = null;
    let password = '';
    try {
      for await (const part of request.parts()) {
        if (part.type === 'file') {
          if (part.fieldname === 'zip') zip = await part.toBuffer();
          else await part.toBuffer();
        } else if (part.fieldname === 'password' && typeof part.value === 'string') {
          password = part.value.slice(0, 200);
        }
      }
    } catch (error) {
      // The multipart reader's own errors carry their status (413 for a file over the limit);
      // a body that simply stops (a dropped connection, a truncated upload) carries none.
      const status = (error as { statusCode?: number }).statusCode;
      if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
      throw badRequest(UPLOAD_INCOMPLETE);
    }
    if (!zip || zip.length === 0) throw badRequest('Choose your SimplePractice export ZIP first.');
    return readVendorZip(new Uint8Array(zip), password);
  });

  app.post('/migration/simplepractice/apply', async (request) => {
    const therapistId = me(request);
    const list = bodyOf(request).clients;
    if (!Array.isArray(list) || list.length === 0) throw badRequest('Select at least one client to import.');
    if (list.length > 1000) throw badRequest('Import at most 1000 clients at a time.');
    const rows = list.map((c) => {
      const f = c && typeof c === 'object' ? (c as Record<string, unknown>) : {};
      const pick = (k: string) => (typeof f[k] === 'string' ? (f[k] as string).trim().slice(0, 200) : '');
      return {
        first_name: pick('first_name'),
        last_name: pick('last_name'),
        email: pick('email'),
        phone: pick('phone'),
        // The preview only offers real dates; anything else was typed or altered on the way.
        date_of_birth: dateField(f, 'date_of_birth'),
      };
    });
    return importRows(app.db, therapistId, rows);
  });
};
