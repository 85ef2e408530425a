import fastifyMultipart from '@fastify/multipart';
import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { ApiError, badRequest, bodyOf, idParam, notFound, publicOrigin, queryOf } from '../http.js';
import { draftNoShowFollowUp } from './followUp.js';
import { outsideCalendarRoutes } from './outsideCalendarRoutes.js';
import { buildFeed, IcsError, initialsOf, readIcs } from './ics.js';
import {
  addAuthorization,
  DISCLAIMER,
  KINDS,
  listAuthorizations,
  patchAuthorization,
  removeAuthorization,
  RULE_PROMPTS,
  saveAuthorizationRules,
  STATES,
  verifyAuthorization,
} from './authorizations.js';
import { listingRange } from './range.js';
import { addToWaitlist, listWaitlist, removeFromWaitlist } from './waitlist.js';
import {
  cancelAppointments,
  conflictGroups,
  createAppointments,
  getAppointment,
  listAppointments,
  updateAppointment,
} from './store.js';
import {
  checkIn,
  decideRequest,
  markNoShow,
  newMeetLink,
  recordOutcome,
  reminderText,
  unconfirmed,
} from './attendance.js';
import { disableFeed, feedEvents, feedOwner, feedState, importEvents, rotateFeed, setFeedNames } from './feed.js';
import {
  MAX_OFFSETS,
  reminderSettings,
  saveReminderSettings,
  scheduleProfile,
  updateScheduleProfile,
} from './settings.js';

export const IMPORT_LIMIT_BYTES = 10 * 1024 * 1024;

/** The schedule: appointments, attendance, settings, state authorizations, waitlist, feed and import. */
export const scheduleRoutes: FastifyPluginAsync = async (app) => {
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');

  app.get('/agent/appointments', async (request) => {
    const therapistId = me(request);
    return listAppointments(app.db, therapistId, listingRange(app.db, therapistId, queryOf(request)));
  });
  app.get('/agent/appointments/conflicts', async (request) => ({ conflicts: conflictGroups(app.db, me(request)) }));
  app.get('/agent/appointments/unconfirmed', async (request) => ({ appointments: unconfirmed(app.db, me(request)) }));

  app.post('/agent/appointments', async (request) => {
    const created = createAppointments(app.db, me(request), bodyOf(request));
    return created.length > 1 ? { appointments: created, appointment: created[0] } : { appointment: created[0] };
  });

  app.patch('/agent/appointments/:id', async (request) => {
    const id = idParam(request);
    const saved = updateAppointment(app.db, me(request), id, bodyOf(request));
    return saved.length > 1 ? { appointments: saved, appointment: saved[0] } : { appointment: saved[0] };
  });

  app.delete('/agent/appointments/:id', async (request) => {
    const scope = queryOf(request).scope === 'following' ? 'following' : 'single';
    return { cancelled_ids: cancelAppointments(app.db, me(request), idParam(request), scope === 'following'), scope };
  });

  app.post('/agent/appointments/:id/checkin', async (request) =>
    checkIn(app.db, me(request), idParam(request), bodyOf(request).status),
  );
  app.post('/agent/appointments/:id/noshow', async (request) => markNoShow(app.db, me(request), idParam(request)));
  app.post('/agent/appointments/:id/outcome', async (request) =>
    recordOutcome(app.db, me(request), idParam(request), bodyOf(request).outcome),
  );
  app.post('/agent/appointments/:id/confirm-request', async (request) =>
    decideRequest(app.db, me(request), idParam(request), true),
  );
  app.post('/agent/appointments/:id/decline-request', async (request) =>
    decideRequest(app.db, me(request), idParam(request), false),
  );
  app.post('/agent/appointments/:id/meet', async (request) => newMeetLink(app.db, me(request), idParam(request)));
  app.post('/agent/appointments/:id/send-reminder', async (request) => {
    const { to, text } = reminderText(app.db, me(request), idParam(request));
    app.outbox.send({ to, subject: 'Appointment reminder (text message)', text });
    return { ok: true };
  });

  // Drafts only: the messages wait for the clinician's review and nothing is sent from here.
  app.post('/assistant/no-show/run', async (request) =>
    draftNoShowFollowUp(app.db, me(request), publicOrigin(request.server)),
  );

  app.get('/agent/reminder-settings', async (request) => ({
    settings: reminderSettings(app.db, me(request)),
    max_offsets: MAX_OFFSETS,
  }));
  app.put('/agent/reminder-settings', async (request) => ({
    settings: saveReminderSettings(app.db, me(request), bodyOf(request)),
    max_offsets: MAX_OFFSETS,
  }));

  // Working hours, the standing video link and booking defaults, kept with the schedule.
  app.get('/schedule/profile', async (request) => scheduleProfile(app.db, me(request)));
  app.put('/schedule/profile', async (request) => updateScheduleProfile(app.db, me(request), bodyOf(request)));

  app.get('/jurisdiction/reference', async (request) => {
    me(request);
    return {
      states: STATES.map(([code, name]) => ({ code, name })),
      kinds: KINDS,
      rule_prompts: RULE_PROMPTS,
      disclaimer: DISCLAIMER,
    };
  });
  app.get('/jurisdiction/authorizations', async (request) => ({
    authorizations: listAuthorizations(app.db, me(request)),
  }));
  app.post('/jurisdiction/authorizations', async (request) => addAuthorization(app.db, me(request), bodyOf(request)));
  app.patch('/jurisdiction/authorizations/:id', async (request) => {
    patchAuthorization(app.db, me(request), idParam(request), bodyOf(request));
    return { ok: true };
  });
  app.post('/jurisdiction/authorizations/:id/verify', async (request) => {
    verifyAuthorization(app.db, me(request), idParam(request));
    return { ok: true };
  });
  app.put('/jurisdiction/authorizations/:id/rules', async (request) => {
    saveAuthorizationRules(app.db, me(request), idParam(request), bodyOf(request).rules);
    return { ok: true };
  });
  app.delete('/jurisdiction/authorizations/:id', async (request) => {
    removeAuthorization(app.db, me(request), idParam(request));
    return { ok: true };
  });

  app.get('/waitlist', async (request) => listWaitlist(app.db, me(request), queryOf(request).status));
  app.post('/waitlist', async (request) => addToWaitlist(app.db, me(request), bodyOf(request)));
  app.delete('/waitlist/:id', async (request) => {
    removeFromWaitlist(app.db, me(request), idParam(request));
    return { ok: true };
  });

  await app.register(outsideCalendarRoutes);

  // The address calendar programs subscribe to is built from the configured public origin, as
  // every link handed outside is: never from the Host header a caller chose.
  // Only the answer that makes an address carries it: the service keeps a digest, not the address.
  const feedAnswer = (therapistId: number, token: string | null = null) => {
    const state = feedState(app.db, therapistId);
    return {
      enabled: state.enabled,
      show_names: state.show_names,
      url: token ? `${publicOrigin(app)}/api/calendar-feed/${token}.ics` : null,
    };
  };
  app.get('/calendar-feed', async (request) => feedAnswer(me(request)));
  app.post('/calendar-feed', async (request) => {
    const therapistId = me(request);
    const showNames = bodyOf(request).show_names;
    return feedAnswer(
      therapistId,
      rotateFeed(app.db, therapistId, typeof showNames === 'boolean' ? showNames : undefined),
    );
  });
  app.patch('/calendar-feed', async (request) => {
    const therapistId = me(request);
    const showNames = bodyOf(request).show_names;
    if (typeof showNames !== 'boolean') throw badRequest('show_names must be true or false.');
    if (!setFeedNames(app.db, therapistId, showNames)) throw notFound('Turn on the calendar feed first.');
    return feedAnswer(therapistId);
  });
  app.delete('/calendar-feed', async (request) => {
    const therapistId = me(request);
    disableFeed(app.db, therapistId);
    return feedAnswer(therapistId);
  });

  // The address itself is the credential: calendar programs subscribe without signing in.
  app.get('/calendar-feed/:file', { config: { secretParams: ['file'] } }, async (request, reply) => {
    const file = (request.params as { file: string }).file;
    const owner = file.endsWith('.ics') ? feedOwner(app.db, file.slice(0, -4)) : null;
    if (!owner) throw notFound('This calendar address is no longer valid.');
    const name = app.db
      .prepare('SELECT first_name FROM therapists WHERE id = ?')
      .pluck()
      .get(owner.therapistId) as string;
    const body = buildFeed(
      `Nuvo · ${name}`,
      feedEvents(app.db, owner.therapistId, owner.showNames, initialsOf),
      new URL(publicOrigin(app)).hostname || 'nuvo',
    );
    return reply
      .type('text/calendar; charset=utf-8')
      .header('cache-control', 'private, max-age=300')
      .header('referrer-policy', 'no-referrer')
      .send(body);
  });

  await app.register(fastifyMultipart, { limits: { fileSize: IMPORT_LIMIT_BYTES, files: 1, fields: 4 } });

  app.post('/calendar-feed/import', async (request) => {
    const therapistId = me(request);
    if (!request.isMultipart()) throw badRequest('Choose an .ics file to import.');
    let file: Buffer | null = null;
    let patientId: number | null = null;
    let zone: string | undefined;
    try {
      for await (const part of request.parts()) {
        if (part.type === 'file') {
          const data = await part.toBuffer();
          if (part.file.truncated) throw badRequest('File must be under 10 MB.');
          if (part.fieldname === 'file') file = data;
        } else if (part.fieldname === 'patient_id' && typeof part.value === 'string' && /^\d+$/.test(part.value)) {
          patientId = Number(part.value);
        } else if (part.fieldname === 'time_zone' && typeof part.value === 'string') zone = part.value;
      }
    } catch (error) {
      // The multipart reader's own errors carry their status (413 for a file over the limit); a
      // body that simply stops (a dropped connection, a truncated upload) carries none.
      const status = (error as { statusCode?: number }).statusCode;
      if (error instanceof ApiError || (status !== undefined && status < 500)) throw error;
      throw badRequest('The upload did not finish. Try again.');
    }
    if (patientId === null) throw badRequest('Pick which client these sessions belong to.');
    if (!file || file.length === 0) throw badRequest('Choose an .ics file to import.');
    const profile = scheduleProfile(app.db, therapistId);
    let reading;
    try {
      reading = readIcs(file.toString('utf8'), zone && zone.length < 64 ? zone : profile.time_zone);
    } catch (error) {
      if (error instanceof IcsError) throw new ApiError(error.status, error.message);
      throw error;
    }
    return { ...importEvents(app.db, therapistId, patientId, reading.events), all_day_count: reading.allDay };
  });

  // A single appointment, for views that open one from a link.
  app.get('/agent/appointments/:id', async (request) => ({
    appointment: getAppointment(app.db, me(request), idParam(request)),
  }));
};
