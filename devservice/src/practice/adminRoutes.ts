import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { currentAccountId, requireAccount } from '../auth/sessions.js';
import { hashPassword } from '../auth/passwords.js';
import { password as passwordField } from '../auth/input.js';
import { badRequest, bodyOf, idParam, publicOrigin, text } from '../http.js';
import { activity, logActivity } from './activity.js';
import { practiceAdminAppointment } from './adminAppointments.js';
import { adminPatients, readPolicy, savePolicy } from './access.js';
import { invitationDetails, invite, join, pendingInvitations, revokeSeat, seatUsage } from './seats.js';
import { consoleMembership, intakes, members, membershipOf } from './store.js';

const tokenOf = (request: FastifyRequest) => String((request.params as { token: string }).token ?? '').slice(0, 200);

/** Seats, invitations, the admin-access policy, the administrative client list, intake entry and the activity log. */
export const practiceAdminRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');

  app.get('/practice/seats', async (request) => {
    const { practice_id: practiceId, role } = consoleMembership(db, me(request));
    return {
      ...seatUsage(db, practiceId),
      invitations: role === 'owner' ? pendingInvitations(db, practiceId) : [],
    };
  });

  app.post('/practice/invite', async (request) => {
    const ownerId = me(request);
    const { id, token } = invite(db, ownerId, bodyOf(request));
    const url = `${publicOrigin(app)}/practice/join/${token}`;
    const details = invitationDetails(db, token);
    app.outbox.send({
      to: details.email as string,
      subject: `Join ${String(details.practice_name)} on Nuvo`,
      text: `You were invited to join ${String(details.practice_name)}. Open this link to take your seat: ${url}`,
    });
    return { invitation: { id, email: details.email, role: details.role, status: 'pending' }, invite_url: url };
  });

  app.delete('/practice/members/:id', async (request) => {
    const ownerId = me(request);
    revokeSeat(db, ownerId, idParam(request));
    return { members: members(db, membershipOf(db, ownerId).practice_id) };
  });

  app.get('/practice/invite/:token', async (request) => invitationDetails(db, tokenOf(request)));

  /**
   * A signed-in clinician joins with the current account; without a session a new account is made
   * for the invited e-mail (the link proves the address). The password is hashed before the seat
   * transaction so the transaction itself never waits.
   */
  app.post('/practice/join/:token', async (request) => {
    const token = tokenOf(request);
    const accountId = currentAccountId(request, 'clinician');
    if (accountId !== null) return { joined: join(db, token, accountId), signed_in: true };
    const fields = bodyOf(request);
    const first = text(fields, 'first_name', { max: 100 });
    const last = text(fields, 'last_name', { max: 100 });
    if (!first || !last) throw badRequest('Enter your first and last name.');
    // A link that opens nothing is refused before the (deliberately slow) password hash runs.
    const details = invitationDetails(db, token);
    const hash = await hashPassword(passwordField(fields));
    const staff = details.role === 'admin';
    const joined = join(db, token, null, () =>
      Number(
        db
          .prepare(
            `INSERT INTO therapists (email, password_hash, first_name, last_name, credential_type, account_type,
               email_verified_at, created_at) VALUES (?, ?, ?, ?, 'licensed', ?, ?, ?)`,
          )
          .run(
            details.email,
            hash,
            first,
            last,
            staff ? 'staff' : 'clinician',
            new Date().toISOString(),
            new Date().toISOString(),
          ).lastInsertRowid,
      ),
    );
    return { joined, signed_in: false, email: details.email };
  });

  app.get('/practice/admin-access', async (request) => ({ policy: readPolicy(db, me(request)) }));
  app.put('/practice/admin-access', async (request) => ({
    policy: savePolicy(db, me(request), bodyOf(request).policy),
  }));

  app.get('/practice/patients', async (request) => adminPatients(db, me(request)));

  app.get('/practice/admin/activity', async (request) => ({
    events: activity(db, consoleMembership(db, me(request)).practice_id),
  }));

  app.post('/practice/admin/appointments', async (request) =>
    practiceAdminAppointment(db, me(request), bodyOf(request)),
  );

  app.post('/practice/intakes', async (request) => {
    const actor = me(request);
    const { practice_id: practiceId } = consoleMembership(db, actor);
    const fields = bodyOf(request);
    const name = text(fields, 'prospect_name', { max: 200 });
    if (!name) throw badRequest("Enter the prospect's name.");
    const state = text(fields, 'prospect_state', { max: 2 }).toUpperCase();
    if (state && !/^[A-Z]{2}$/.test(state)) throw badRequest('Choose a state.');
    db.prepare(
      `INSERT INTO practice_intakes (practice_id, prospect_name, prospect_contact, presenting_concern, insurance,
         prospect_state, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)`,
    ).run(
      practiceId,
      name,
      text(fields, 'prospect_contact', { max: 200 }),
      text(fields, 'presenting_concern', { max: 2000 }),
      text(fields, 'insurance', { max: 200 }),
      state || null,
      new Date().toISOString(),
    );
    logActivity(db, practiceId, actor, 'intake_added', 'An intake was added to the queue.');
    return { intakes: intakes(db, practiceId) };
  });
};
