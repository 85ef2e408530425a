import type { FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireClinician } from '../auth/sessions.js';
import { composeFromMessages, STAND_IN_NOTE } from '../ai/provider.js';
import { badRequest, bodyOf, conflict, type Fields, idParam, notFound, queryOf } from '../http.js';
import { parseFields } from '../patients/store.js';

const MAX_MESSAGE = 4000;
/** Words a person must read before anything else in a thread; the stand-in's risk read looks for these only. */
const RISK_WORDS =
  /\b(kill myself|suicid\w*|end (it|my life)|want to die|self[- ]harm|hurt (myself|someone)|overdos\w*|hopeless|can't go on|not safe)\b/gi;

interface MessageRow {
  id: number;
  patient_id: number;
  sender_type: 'client' | 'therapist';
  content: string;
  created_at: string;
  therapist_viewed_at: string | null;
  client_id: string;
  fields: string;
}

const displayName = (fields: string, clientId: string) => {
  const f = parseFields(fields);
  const name = typeof f.display_name === 'string' && f.display_name ? f.display_name : null;
  return name ?? ([f.first_name, f.last_name].filter((v) => typeof v === 'string' && v).join(' ') || clientId);
};

function toMessage(row: MessageRow): Fields {
  const f = parseFields(row.fields);
  return {
    id: row.id,
    patient_id: row.patient_id,
    patient: {
      display_name: displayName(row.fields, row.client_id),
      client_id: row.client_id,
      client_type: typeof f.client_type === 'string' ? f.client_type : 'individual',
    },
    sender: row.sender_type,
    message: row.content,
    created_at: row.created_at,
    read_at: row.sender_type === 'client' ? row.therapist_viewed_at : row.created_at,
  };
}

const SELECT = `SELECT m.id, m.patient_id, m.sender_type, m.content, m.created_at, m.therapist_viewed_at, p.client_id, p.fields
  FROM portal_messages m JOIN patients p ON p.id = m.patient_id`;

/** The stand-in's reads of a thread: built from the thread's own words, and saying so. */
function composedRead(action: string, name: string, clientLines: string[]): string {
  if (action === 'risk') {
    const found = [
      ...new Set(
        clientLines
          .join(' ')
          .match(RISK_WORDS)
          ?.map((w) => w.toLowerCase()) ?? [],
      ),
    ];
    return found.length
      ? `Risk language found in the client's messages: ${found.map((w) => `"${w}"`).join(', ')}. Read the thread now and follow your safety workflow. ${STAND_IN_NOTE}`
      : `No risk words were found in the client's messages. This read only looks for words; read the thread yourself before deciding. ${STAND_IN_NOTE}`;
  }
  if (action === 'draft') {
    const first = name.split(/\s+/)[0] || 'there';
    return `Hi ${first}, thank you for your message. I have read it and will follow up with you before our next session. If anything feels urgent, call or text 988. ${STAND_IN_NOTE}`;
  }
  return composeFromMessages(clientLines.map((content) => ({ role: 'user', content })));
}

const PROMPTS: Record<string, string> = {
  risk: 'Read these secure messages from a therapy client. Name any risk or safety language, quoting it, and say how urgent a reply is. Do not diagnose.',
  draft:
    "Draft a short, warm reply from the therapist to the client's latest messages. No clinical advice; mention 988 if anything sounds urgent.",
  summarize: 'Summarize this secure message thread between a therapist and a client in two or three sentences.',
};

/** The clinician's side of the portal's secure messages, the AI reads of a thread, and clients' change requests. */
export const inboxRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const me = (request: FastifyRequest) => requireClinician(request);
  const ownPatient = (therapistId: number, patientId: number) => {
    const row = db
      .prepare("SELECT id, client_id, fields FROM patients WHERE id = ? AND therapist_id = ? AND status = 'active'")
      .get(patientId, therapistId) as { id: number; client_id: string; fields: string } | undefined;
    if (!row) throw notFound('Client not found.');
    return row;
  };

  app.get('/inbox/messages', async (request) => {
    const limit = Math.min(500, Math.max(1, Number(queryOf(request).limit) || 100));
    const rows = db
      .prepare(`${SELECT} WHERE p.therapist_id = ? ORDER BY m.created_at DESC, m.id DESC LIMIT ?`)
      .all(me(request), limit) as MessageRow[];
    return { messages: rows.map(toMessage) };
  });

  app.post('/inbox/messages', async (request) => {
    const id = me(request);
    const body = bodyOf(request);
    const patient = ownPatient(id, Number(body.patient_id));
    const message = typeof body.message === 'string' ? body.message.trim() : '';
    if (!message) throw badRequest('Write a message first.');
    if (message.length > MAX_MESSAGE) throw badRequest(`Messages are at most ${MAX_MESSAGE} characters.`);
    const at = new Date().toISOString();
    const messageId = Number(
      db
        .prepare(
          `INSERT INTO portal_messages (patient_id, sender_type, sender_account_id, content, therapist_viewed_at, created_at)
           VALUES (?, 'therapist', ?, ?, ?, ?)`,
        )
        .run(patient.id, id, message, at, at).lastInsertRowid,
    );
    return { message: toMessage(db.prepare(`${SELECT} WHERE m.id = ?`).get(messageId) as MessageRow) };
  });

  app.post('/inbox/messages/:id/read', async (request) => {
    db.prepare(
      `UPDATE portal_messages SET therapist_viewed_at = COALESCE(therapist_viewed_at, ?)
       WHERE id = ? AND sender_type = 'client' AND patient_id IN (SELECT id FROM patients WHERE therapist_id = ?)`,
    ).run(new Date().toISOString(), idParam(request), me(request));
    return { ok: true };
  });

  app.post('/inbox/read-all', async (request) => {
    const changed = db
      .prepare(
        `UPDATE portal_messages SET therapist_viewed_at = ?
         WHERE sender_type = 'client' AND therapist_viewed_at IS NULL AND patient_id IN (SELECT id FROM patients WHERE therapist_id = ?)`,
      )
      .run(new Date().toISOString(), me(request)).changes;
    return { marked: changed };
  });

  app.post('/inbox/conversations/:patient_id/assist', async (request) => {
    const id = me(request);
    const patient = ownPatient(id, idParam(request, 'patient_id'));
    const action = String(bodyOf(request).action ?? '');
    if (!(action in PROMPTS)) throw badRequest('Choose "risk", "draft" or "summarize".');
    const rows = db
      .prepare(`${SELECT} WHERE m.patient_id = ? ORDER BY m.created_at DESC, m.id DESC LIMIT 30`)
      .all(patient.id) as MessageRow[];
    const thread = rows.reverse();
    const clientLines = thread.filter((r) => r.sender_type === 'client').map((r) => r.content);
    if (clientLines.length === 0) throw badRequest('This conversation has no message from the client yet.');
    const name = displayName(patient.fields, patient.client_id);
    const result = await app.ai.complete(
      [
        { role: 'system', content: PROMPTS[action] as string },
        {
          role: 'user',
          content: thread.map((r) => `${r.sender_type === 'client' ? 'Client' : 'Therapist'}: ${r.content}`).join('\n'),
        },
      ],
      { compose: () => composedRead(action, name, clientLines) },
    );
    return { result: result.trim() };
  });

  app.get('/inbox/appointment-requests', async (request) => {
    const status = queryOf(request).status || 'pending';
    if (!['pending', 'approved', 'declined', 'countered', 'all'].includes(status))
      throw badRequest('Unknown request status.');
    const rows = db
      .prepare(
        `SELECT r.id, r.patient_id, r.request_type, r.message, r.status, r.therapist_response, r.created_at,
           COALESCE(a.scheduled_start, r.slot_start) AS scheduled_start, p.client_id, p.fields
         FROM portal_appointment_requests r JOIN patients p ON p.id = r.patient_id
         LEFT JOIN appointments a ON a.id = r.appointment_id
         WHERE p.therapist_id = ? AND (? = 'all' OR r.status = ?) ORDER BY r.created_at DESC, r.id DESC`,
      )
      .all(me(request), status, status) as (Fields & { fields: string; client_id: string })[];
    return {
      requests: rows.map(({ fields, ...row }) => ({ ...row, display_name: displayName(fields, row.client_id) })),
    };
  });

  app.patch('/inbox/appointment-requests/:id', async (request) => {
    const id = me(request);
    const body = bodyOf(request);
    const status = String(body.status ?? '');
    if (!['approved', 'declined', 'countered'].includes(status))
      throw badRequest('Choose approve, decline or counter.');
    const response = typeof body.therapist_response === 'string' ? body.therapist_response.trim().slice(0, 2000) : '';
    if (status === 'countered' && !response) throw badRequest('A counter offer needs a response the client can read.');
    const row = db
      .prepare(
        `SELECT r.id, r.request_type, r.appointment_id FROM portal_appointment_requests r JOIN patients p ON p.id = r.patient_id
         WHERE r.id = ? AND p.therapist_id = ?`,
      )
      .get(idParam(request), id) as { id: number; request_type: string; appointment_id: number | null } | undefined;
    if (!row) throw notFound('This request is not available.');
    db.transaction(() => {
      const changed = db
        .prepare(
          "UPDATE portal_appointment_requests SET status = ?, therapist_response = ?, decided_at = ? WHERE id = ? AND status = 'pending'",
        )
        .run(status, response || null, new Date().toISOString(), row.id).changes;
      if (changed === 0) throw conflict('REQUEST_CLOSED', 'This request was already answered.');
      if (row.appointment_id === null) return;
      // The answer moves the calendar with it: a booked time is confirmed or let go, a cancellation
      // frees the time. A reschedule or telehealth change is answered here and moved on the schedule.
      const next =
        row.request_type === 'book'
          ? status === 'approved'
            ? 'scheduled'
            : 'cancelled'
          : row.request_type === 'cancel' && status === 'approved'
            ? 'cancelled'
            : null;
      if (next) {
        db.prepare('UPDATE appointments SET status = ?, updated_at = ? WHERE id = ? AND therapist_id = ?').run(
          next,
          new Date().toISOString(),
          row.appointment_id,
          id,
        );
      }
    })();
    return { ok: true };
  });
};
