import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount, requireClinician } from '../auth/sessions.js';
import { STAND_IN_NOTE } from '../ai/provider.js';
import { badRequest, bodyOf, idParam, queryOf } from '../http.js';
import { assignIntake } from './assign.js';
import { addItem, complianceCalendar, completeItem, deleteItem, updateItem } from './compliance.js';
import { callRoutes } from './calls.js';
import { inboxRoutes } from './inbox.js';
import { acceptInquiry, inquiryFor, listInquiries, moveInquiry, nameParts, toInquiry } from './inquiries.js';

const LIST_STATUSES = new Set(['new', 'contacted', 'accepted', 'archived', 'declined', 'all']);

/** The front desk's queue, its answers to each inquiry, intake placement and the compliance calendar. */
export const frontDeskRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');

  app.get('/front-desk/inquiries', async (request) => {
    const status = queryOf(request).status || 'new';
    if (!LIST_STATUSES.has(status)) throw badRequest('Unknown inquiry status.');
    const inquiries = listInquiries(db, me(request), status);
    return { inquiries, count: inquiries.length };
  });

  // Phone reschedules wait here only when the practice asks to approve them; none are pending
  // until the phone agent books by phone.
  app.get('/front-desk/reschedule-approvals', async (request) => {
    me(request);
    return { approvals: [] };
  });

  app.patch('/public-profile/booking-requests/:id', async (request) => {
    const id = me(request);
    const status = bodyOf(request).status;
    if (status !== 'contacted' && status !== 'archived') throw badRequest('Choose "contacted" or "archived".');
    moveInquiry(db, inquiryFor(db, id, idParam(request)), status);
    return { inquiry: toInquiry(db, inquiryFor(db, id, idParam(request))) };
  });

  app.post('/public-profile/booking-requests/:id/accept', async (request) => ({
    patient: acceptInquiry(db, requireClinician(request), idParam(request)),
  }));

  app.post('/front-desk/inquiries/:id/decline', async (request) => {
    const id = me(request);
    moveInquiry(db, inquiryFor(db, id, idParam(request)), 'declined');
    return { inquiry: toInquiry(db, inquiryFor(db, id, idParam(request))) };
  });

  app.post('/front-desk/inquiries/:id/rescreen', async (request) => {
    const id = me(request);
    const row = inquiryFor(db, id, idParam(request));
    const summary = await app.ai.complete([
      {
        role: 'system',
        content:
          'Summarize this request for care in two or three sentences for the practice: what the person asks for, logistics, and anything to review before replying. Do not diagnose.',
      },
      { role: 'user', content: row.message || row.name },
    ]);
    db.prepare('UPDATE front_desk_inquiries SET ai_summary = ?, updated_at = ? WHERE id = ?').run(
      summary.trim().slice(0, 4000),
      new Date().toISOString(),
      row.id,
    );
    return { inquiry: toInquiry(db, inquiryFor(db, id, row.id)) };
  });

  app.post('/front-desk/inquiries/:id/draft-reply', async (request) => {
    const id = me(request);
    const row = inquiryFor(db, id, idParam(request));
    const kind = bodyOf(request).kind === 'decline' ? 'decline' : 'info';
    const first = nameParts(row.name).first_name || 'there';
    // The practice's own name when the clinician works in one, else the name on their account.
    const practice =
      (db
        .prepare(
          `SELECT COALESCE(
             (SELECT p.name FROM practice_members m JOIN practices p ON p.id = m.practice_id
              WHERE m.therapist_id = t.id AND m.status = 'active'), t.practice_name)
           FROM therapists t WHERE t.id = ?`,
        )
        .pluck()
        .get(row.therapist_id) as string | null) || 'our practice';
    // The stand-in's reply is a plain template with the person's name; a model writes its own.
    const template =
      kind === 'decline'
        ? `Hello ${first},\n\nThank you for reaching out to ${practice}. We are not able to offer you a place right now. If you need help sooner, your insurer or 211 can point you to other clinicians. If you are in crisis, call or text 988.\n\nWarmly,\n${practice}\n\n${STAND_IN_NOTE}`
        : `Hello ${first},\n\nThank you for reaching out to ${practice}. We would be glad to talk with you about starting care. Could you reply with two or three times that work for a short consultation call?\n\nWarmly,\n${practice}\n\n${STAND_IN_NOTE}`;
    const text = await app.ai.complete(
      [
        {
          role: 'system',
          content: `Write a short, warm e-mail reply from ${practice} to a person who asked for care. ${kind === 'decline' ? 'Kindly decline and point to other help, including 988 in a crisis.' : 'Offer a consultation call and ask for times.'} No clinical advice.`,
        },
        { role: 'user', content: `Name: ${row.name}\nRequest: ${row.message}` },
      ],
      { compose: () => template },
    );
    return {
      draft: {
        subject: kind === 'decline' ? `Your request to ${practice}` : `Next steps with ${practice}`,
        text: text.trim(),
      },
    };
  });

  app.post('/practice/intakes/:id/assign', async (request) =>
    assignIntake(db, me(request), idParam(request), bodyOf(request)),
  );

  app.get('/compliance', async (request) => complianceCalendar(db, requireClinician(request)));
  app.post('/compliance', async (request) => {
    const id = requireClinician(request);
    addItem(db, id, bodyOf(request));
    return complianceCalendar(db, id);
  });
  app.put('/compliance/:id', async (request) => {
    const id = requireClinician(request);
    updateItem(db, id, idParam(request), bodyOf(request));
    return complianceCalendar(db, id);
  });
  app.delete('/compliance/:id', async (request) => {
    const id = requireClinician(request);
    deleteItem(db, id, idParam(request));
    return complianceCalendar(db, id);
  });
  app.post('/compliance/:id/complete', async (request) => {
    const id = requireClinician(request);
    completeItem(db, id, idParam(request));
    return complianceCalendar(db, id);
  });

  await app.register(callRoutes);
  await app.register(inboxRoutes);
};
