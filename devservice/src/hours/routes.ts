import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import type { Db } from '../db.js';
import { ApiError, badRequest, bodyOf, dateField, idParam, isCalendarDate, queryOf, text } from '../http.js';
import { idempotent } from '../idempotency.js';
import { clinicianToday } from '../shared/clinicianDay.js';
import {
  addCall,
  addSubmission,
  callsOf,
  deleteCall,
  markSubmitted,
  setThreshold,
  submissionsOf,
  updateCall,
} from './calls.js';
import { importText, type UploadedFile } from '../shared/documents.js';
import { parseImport } from './importParse.js';
import { paceInsights } from './pace.js';
import { transcribe } from '../shared/speech.js';
import { parseVoiceEntry } from './voiceParse.js';
import { activeShareLinks, createShareLink, revokeShareLink, shareOwner } from './share.js';
import {
  addEntry,
  applySummary,
  BUCKETS,
  listCategories,
  listEntries,
  monthDays,
  readEntry,
  SHARE_DAYS,
  totalsOf,
} from './store.js';
import { addSite, archiveSite, listSites, updateSite, siteBreakdown } from './sites.js';
import { clearSummaryImports, entryHistory, deletedEntries, deleteEntry, updateEntry } from './history.js';
import { entriesCsv, summaryHtml } from './reports.js';

/** The day the clinician calls today: the day their device sends, else their own calendar day. */
function todayOf(db: Db, query: Record<string, string>, therapistId: number): string {
  const sent = query.today ?? '';
  if (isCalendarDate(sent)) return sent;
  return clinicianToday(db, therapistId);
}

const MAX_BULK = 500;
const MAX_IMPORT_BYTES = 10 * 1024 * 1024;
const VOICE_OFF = "Voice isn't available right now.";

function targetOf(db: Db, therapistId: number): string | null {
  const row = db
    .prepare('SELECT target_completion_date FROM hours_preferences WHERE therapist_id = ?')
    .get(therapistId) as { target_completion_date: string | null } | undefined;
  return row?.target_completion_date ?? null;
}

/** Each clinician's own hours log, and the read-only summary behind a share link. */
export const hoursRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  await app.register(fastifyMultipart, { limits: { fileSize: MAX_IMPORT_BYTES, files: 1, fields: 2 } });

  app.get('/hours/profile', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const today = todayOf(db, queryOf(request), therapistId);
    const categories = listCategories(db, therapistId);
    const entries = listEntries(db, therapistId, 1_000_000);
    const sites = listSites(db, therapistId);
    const target = targetOf(db, therapistId);
    return {
      today,
      categories,
      sites,
      totals: { ...totalsOf(categories, entries, today, sites), entry_count: entries.length },
      recent: entries.slice(0, 10),
      submissions: submissionsOf(db, therapistId, today),
      insights: paceInsights(categories, entries, today, target),
      share_links: activeShareLinks(db, therapistId),
      target_completion_date: target,
    };
  });

  app.get('/hours/entries', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const limit = Math.min(5000, Math.max(1, Number(queryOf(request).limit) || 2000));
    return { entries: listEntries(db, therapistId, limit) };
  });

  app.post('/hours/entries', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    return idempotent(db, request, reply, therapistId, () => {
      const { entry, created } = addEntry(db, therapistId, readEntry(db, therapistId, bodyOf(request)));
      reply.code(created ? 201 : 200);
      return { entry, created };
    });
  });

  app.post('/hours/entries/bulk', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    return idempotent(db, request, reply, therapistId, () => {
      const list = bodyOf(request).entries;
      if (!Array.isArray(list) || list.length === 0) throw badRequest('Add hours to at least one day before saving.');
      if (list.length > MAX_BULK) throw badRequest(`At most ${MAX_BULK} entries can be saved at once.`);
      // Every row is checked before any is stored, so a bad row leaves the log as it was.
      const entries = list.map((fields, index) => {
        if (typeof fields !== 'object' || fields === null || Array.isArray(fields))
          throw badRequest(`Row ${index + 1} is not an entry.`);
        try {
          return readEntry(db, therapistId, fields as Record<string, unknown>);
        } catch (error) {
          throw badRequest(`Row ${index + 1}: ${(error as Error).message}`);
        }
      });
      const saved = db.transaction(() => entries.map((entry) => addEntry(db, therapistId, entry).entry))();
      reply.code(201);
      return { created: saved.length, entries: saved };
    });
  });

  app.patch('/hours/entries/:id', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    return { entry: updateEntry(db, therapistId, idParam(request), readEntry(db, therapistId, bodyOf(request))) };
  });

  app.get('/hours/entries/deleted', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    return { deleted: deletedEntries(db, therapistId) };
  });

  app.get('/hours/entries/:id/history', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    return { history: entryHistory(db, therapistId, idParam(request)) };
  });

  app.post('/hours/sites', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    reply.code(201);
    return addSite(db, therapistId, bodyOf(request));
  });

  app.patch('/hours/sites/:id', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    return updateSite(db, therapistId, idParam(request), bodyOf(request));
  });

  app.delete('/hours/sites/:id', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    archiveSite(db, therapistId, idParam(request));
    return { ok: true };
  });

  app.post('/hours/target-date', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const fields = bodyOf(request);
    const sent = fields.target_completion_date ?? fields.date ?? null;
    const value = sent === null ? '' : typeof sent === 'string' ? sent.trim() : null;
    if (value === null || (value !== '' && !isCalendarDate(value)))
      throw badRequest('The target date must be a day (YYYY-MM-DD), or empty to clear it.');
    db.prepare(
      `INSERT INTO hours_preferences (therapist_id, target_completion_date) VALUES (?, ?)
       ON CONFLICT (therapist_id) DO UPDATE SET target_completion_date = excluded.target_completion_date`,
    ).run(therapistId, value || null);
    return { target_completion_date: value || null };
  });

  app.delete('/hours/entries/:id', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    deleteEntry(db, therapistId, idParam(request));
    return { ok: true };
  });

  app.get('/hours/calls', async (request) => callsOf(db, requireAccount(request, 'clinician')));

  app.post('/hours/calls', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    return idempotent(db, request, reply, therapistId, () => {
      const id = db.transaction(() => addCall(db, therapistId, bodyOf(request)))();
      reply.code(201);
      return { id };
    });
  });

  app.put('/hours/calls/:id', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    db.transaction(() => updateCall(db, therapistId, idParam(request), bodyOf(request)))();
    return { ok: true };
  });

  app.delete('/hours/calls/:id', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    db.transaction(() => deleteCall(db, therapistId, idParam(request)))();
    return { ok: true };
  });

  app.post('/hours/calls/threshold', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    db.transaction(() => setThreshold(db, therapistId, bodyOf(request).minutes))();
    return { ok: true };
  });

  app.post('/hours/submissions', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    reply.code(201);
    return { id: addSubmission(db, therapistId, bodyOf(request), todayOf(db, queryOf(request), therapistId)) };
  });

  app.delete('/hours/submissions/:id', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    db.prepare('DELETE FROM hours_submissions WHERE id = ? AND therapist_id = ?').run(idParam(request), therapistId);
    return { ok: true };
  });

  app.post('/hours/submissions/:id/mark-submitted', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    markSubmitted(db, therapistId, idParam(request), todayOf(db, queryOf(request), therapistId));
    return { ok: true };
  });

  app.get('/hours/calendar', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const month = queryOf(request).month ?? '';
    if (!/^\d{4}-(0[1-9]|1[0-2])$/.test(month)) throw badRequest('"month" must be a month (YYYY-MM).');
    return { month, days: monthDays(db, therapistId, month) };
  });

  app.patch('/hours/categories/:id', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const fields = bodyOf(request);
    const name = text(fields, 'name', { max: 120 });
    if (name === '') throw badRequest('A category needs a name.');
    const goal =
      fields.goal_hours === '' || fields.goal_hours === undefined || fields.goal_hours === null
        ? null
        : Number(fields.goal_hours);
    if (goal !== null && (!Number.isInteger(goal) || goal < 0)) throw badRequest('A goal is a whole number of hours.');
    const type = fields.goal_type === 'min' || fields.goal_type === 'max' ? fields.goal_type : null;
    const result = db
      .prepare(
        'UPDATE hours_categories SET name = ?, goal_hours = ?, goal_type = ? WHERE id = ? AND therapist_id = ? AND archived_at IS NULL',
      )
      .run(name, goal, type, idParam(request), therapistId);
    if (result.changes === 0) throw badRequest('That category is not in your log.');
    return { ok: true };
  });

  app.post('/hours/categories', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    const name = text(bodyOf(request), 'name', { max: 120 });
    if (name === '') throw badRequest('A category needs a name.');
    listCategories(db, therapistId);
    const { n } = db
      .prepare('SELECT COALESCE(MAX(sort_order), 0) AS n FROM hours_categories WHERE therapist_id = ?')
      .get(therapistId) as { n: number };
    const result = db
      .prepare("INSERT INTO hours_categories (therapist_id, name, bucket, sort_order) VALUES (?, ?, 'other', ?)")
      .run(therapistId, name, n + 1);
    reply.code(201);
    return { id: Number(result.lastInsertRowid) };
  });

  app.delete('/hours/categories/:id', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    db.prepare('UPDATE hours_categories SET archived_at = ? WHERE id = ? AND therapist_id = ?').run(
      new Date().toISOString(),
      idParam(request),
      therapistId,
    );
    return { ok: true };
  });

  app.post('/hours/import-parse', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    const pasted = text(bodyOf(request), 'text', { max: 500_000, trim: false });
    if (pasted.trim() === '') throw badRequest('Paste the table from your tracker first.');
    const categories = listCategories(db, therapistId);
    const today = todayOf(db, queryOf(request), therapistId);
    const allTime = totalsOf(categories, listEntries(db, therapistId, 1_000_000), today).all_time.perCategory;
    return parseImport(
      pasted,
      categories,
      new Map(allTime.map((row) => [row.id, row.logged])),
      today,
      listSites(db, therapistId),
    );
  });

  app.post('/hours/import-document', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    if (!request.isMultipart()) throw badRequest('Choose a file first.');
    let file: UploadedFile | null = null;
    try {
      for await (const part of request.parts()) {
        if (part.type !== 'file') continue;
        const bytes = await part.toBuffer();
        if (part.fieldname === 'file') file = { name: part.filename, type: part.mimetype, bytes };
      }
    } catch (error) {
      const status = (error as { statusCode?: number }).statusCode;
      if (status === 413) throw new ApiError(413, 'That file is too large to import.');
      if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
      throw badRequest('The upload did not finish. Try again.');
    }
    if (!file) throw badRequest('Choose a file first.');
    const text = await importText(file, app.photos.forAccount(therapistId));
    const categories = listCategories(db, therapistId);
    const today = todayOf(db, queryOf(request), therapistId);
    const allTime = totalsOf(categories, listEntries(db, therapistId, 1_000_000), today).all_time.perCategory;
    return {
      ...parseImport(
        text,
        categories,
        new Map(allTime.map((row) => [row.id, row.logged])),
        today,
        listSites(db, therapistId),
      ),
      source: file.name.slice(0, 200),
    };
  });

  // One spoken sentence, heard by the speech service and proposed as an entry; nothing is saved
  // until the clinician confirms it in the log form.
  app.post('/hours/voice-log', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    if (!request.isMultipart()) throw badRequest('Send the recording as "audio".');
    let audio: Buffer | null = null;
    let type = 'audio/webm';
    try {
      for await (const part of request.parts()) {
        if (part.type !== 'file') continue;
        const bytes = await part.toBuffer();
        if (part.fieldname === 'audio') {
          audio = bytes;
          type = part.mimetype || type;
        }
      }
    } catch (error) {
      const status = (error as { statusCode?: number }).statusCode;
      if (status === 413) throw new ApiError(413, 'That recording is too long. Say one sentence and try again.');
      if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
      throw badRequest('The recording did not arrive whole. Try again.');
    }
    if (!audio || audio.length === 0) throw badRequest('No audio was captured. Try again.');
    if (!/^audio\//.test(type)) throw badRequest('Send the recording as audio.');
    let words: string;
    try {
      words = await transcribe(audio, app.config.speechEndpoint, type);
    } catch (error) {
      if (error instanceof ApiError && error.status === 503) throw new ApiError(503, VOICE_OFF, { message: VOICE_OFF });
      throw error;
    }
    return {
      entry: parseVoiceEntry(
        words,
        listCategories(db, therapistId),
        todayOf(db, queryOf(request), therapistId),
        listSites(db, therapistId),
      ),
    };
  });

  app.post('/hours/import-summary-apply', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    return idempotent(db, request, reply, therapistId, () => {
      const fields = bodyOf(request);
      const asOf = dateField(fields, 'as_of_date');
      if (!asOf) throw badRequest('"as_of_date" is missing.');
      const rows = Array.isArray(fields.rows) ? (fields.rows as { category_id: unknown; hours: unknown }[]) : [];
      const added = db.transaction(() => applySummary(db, therapistId, asOf, rows))();
      if (added === 0) throw badRequest('Nothing to add. Every category is already up to date or unmapped.');
      return { added };
    });
  });

  app.post('/hours/imports/clear', async (request) => clearSummaryImports(db, requireAccount(request, 'clinician')));

  app.post('/hours/share', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    const fields = bodyOf(request);
    const days = fields.expires_in_days === undefined ? SHARE_DAYS : Number(fields.expires_in_days);
    if (!Number.isInteger(days) || days < 1 || days > SHARE_DAYS)
      throw badRequest(`A share link lasts 1 to ${SHARE_DAYS} days.`);
    reply.code(201);
    return createShareLink(db, therapistId, text(fields, 'label', { max: 120 }), days);
  });

  app.delete('/hours/share/:id', async (request) => {
    const therapistId = requireAccount(request, 'clinician');
    revokeShareLink(db, therapistId, idParam(request));
    return { ok: true };
  });

  app.get('/hours/export.csv', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    const csv = entriesCsv(listCategories(db, therapistId), listEntries(db, therapistId, 1_000_000));
    return reply
      .type('text/csv; charset=utf-8')
      .header('Content-Disposition', 'attachment; filename="hours-log.csv"')
      .send(csv);
  });

  app.get('/hours/export.html', async (request, reply) => {
    const therapistId = requireAccount(request, 'clinician');
    const owner = db.prepare('SELECT first_name, last_name FROM therapists WHERE id = ?').get(therapistId) as {
      first_name: string;
      last_name: string;
    };
    const entries = listEntries(db, therapistId, 1_000_000);
    const today = todayOf(db, queryOf(request), therapistId);
    const html = summaryHtml(
      `${owner.first_name} ${owner.last_name}`,
      listCategories(db, therapistId),
      entries,
      today,
      siteBreakdown(db, therapistId, entries, today),
    );
    return reply
      .type('text/html; charset=utf-8')
      .header('Content-Disposition', 'attachment; filename="hours-summary.html"')
      .header('Content-Security-Policy', "default-src 'none'; style-src 'unsafe-inline'")
      .send(html);
  });

  // Public: the token is the only key, and the answer holds totals only, no notes or clients.
  app.get('/hours-share/:token', async (request, reply) => {
    const token = (request.params as { token: string }).token;
    const owner = shareOwner(db, token);
    const today = todayOf(db, {}, owner.therapist_id);
    const categories = listCategories(db, owner.therapist_id);
    const entries = listEntries(db, owner.therapist_id, 1_000_000);
    const totals = totalsOf(categories, entries, today);
    reply.header('Cache-Control', 'no-store');
    return {
      therapist_name: `${owner.first_name} ${owner.last_name}`.trim(),
      label: owner.label,
      generated_at: new Date().toISOString(),
      expires_at: owner.expires_at,
      totals: BUCKETS.map((bucket) => ({
        bucket,
        all_time: totals.all_time.perBucket.find((row) => row.bucket === bucket)?.logged ?? 0,
        this_month: totals.this_month.perBucket.find((row) => row.bucket === bucket)?.logged ?? 0,
        categories: totals.all_time.perCategory
          .filter((category) => category.bucket === bucket)
          .map(({ id, name, goal_hours, goal_type, logged }) => ({ id, name, goal_hours, goal_type, logged })),
      })),
      sites: siteBreakdown(db, owner.therapist_id, entries, today),
    };
  });
};
