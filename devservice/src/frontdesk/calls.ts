import type { FastifyInstance, FastifyPluginAsync, FastifyRequest } from 'fastify';
import { requireAccount } from '../auth/sessions.js';
import { badRequest, type Fields, idParam, notFound, queryOf, sendError } from '../http.js';
import { verifySignature, webhookSecretOf } from '../shared/webhookSignature.js';
import { addInquiry } from './inquiries.js';
import { frontDeskScope } from '../practice/store.js';

/** The header the telephony platform signs its callbacks with (same scheme as the payments platform's). */
export const TELEPHONY_SIGNATURE_HEADER = 'telephony-signature';
/** Where the platform keeps a call's recording; the service fetches only from here, never a URL a caller names. */
export const RECORDING_PATH = /^\/api\/public\/telephony\/recordings\/[A-Za-z0-9]{10,64}$/;
const CRISIS = /\b(kill myself|suicid\w*|end my life|want to die|not safe|hurt myself)\b/i;
const MAX_RECORDING_BYTES = 5 * 1024 * 1024;

/** Each clinician's practice line on the stand-in platform: +1 555 and the account number, seven digits. */
export const lineOf = (therapistId: number) => `+1555${String(therapistId).padStart(7, '0')}`;
const ownerOfLine = (to: string) => (/^\+1555(\d{7})$/.test(to) ? Number(to.slice(5)) : null);

export const maskNumber = (number: string) => {
  const digits = number.replace(/\D/g, '');
  return digits.length >= 4 ? `+1...${digits.slice(-4)}` : null;
};

interface CallRow {
  id: number;
  therapist_id: number;
  direction: string;
  status: string;
  from_number: string;
  duration_seconds: number;
  started_at: string;
  crisis_flag: number;
  transcript_json: string;
  voicemail_transcript: string | null;
  recording_type: string | null;
  has_recording: number;
  outbound_purpose: string | null;
  outbound_goal: string | null;
  patient_id: number | null;
  inquiry_id: number | null;
}

const COLUMNS = `id, therapist_id, direction, status, from_number, duration_seconds, started_at, crisis_flag, transcript_json,
  voicemail_transcript, recording_type, recording IS NOT NULL AS has_recording, outbound_purpose, outbound_goal, patient_id, inquiry_id`;

function toCall(row: CallRow): Fields {
  const transcript = JSON.parse(row.transcript_json) as unknown[];
  return {
    id: row.id,
    direction: row.direction,
    status: row.status,
    crisis_flag: row.crisis_flag === 1,
    transfer_status: null,
    from_number_masked: maskNumber(row.from_number),
    duration_seconds: row.duration_seconds,
    started_at: row.started_at,
    booking_request_id: row.inquiry_id,
    has_voicemail: row.voicemail_transcript !== null || row.has_recording === 1,
    voicemail_transcript: row.voicemail_transcript,
    has_recording: row.has_recording === 1,
    recording_url: row.has_recording === 1 ? `/front-desk/calls/${row.id}/recording` : null,
    has_transcript: transcript.length > 0,
    transcript,
    outbound_purpose: row.outbound_purpose,
    outbound_goal: row.outbound_goal,
  };
}

const FILTERS: Record<string, string> = {
  inbound: "direction = 'inbound'",
  outbound: "direction = 'outbound'",
  crisis: 'crisis_flag = 1',
  voicemail: '(voicemail_transcript IS NOT NULL OR recording IS NOT NULL)',
};

export interface PlatformCall {
  CallSid: string;
  From: string;
  To: string;
  CallStatus: string;
  Direction?: string;
  CallDuration?: number;
  StartTime?: string;
  CallerName?: string;
  Transcript?: { role: string; text: string; at?: string }[];
  TranscriptionText?: string;
  RecordingUrl?: string;
}

/** Stores a finished call the platform reported; a voicemail also becomes an inquiry in the queue. */
export async function recordCall(
  app: FastifyInstance,
  call: PlatformCall,
): Promise<{ id: number; inquiry_id: number | null } | null> {
  const db = app.db;
  const therapistId = ownerOfLine(String(call.To ?? ''));
  if (therapistId === null || !db.prepare('SELECT 1 FROM therapists WHERE id = ?').get(therapistId)) return null;
  const existing = db.prepare('SELECT id, inquiry_id FROM phone_calls WHERE provider_call_id = ?').get(call.CallSid) as
    { id: number; inquiry_id: number | null } | undefined;
  // A redelivered callback finds the call already kept.
  if (existing) return existing;
  let recording: Buffer | null = null;
  if (typeof call.RecordingUrl === 'string' && call.RecordingUrl) {
    const path = call.RecordingUrl.startsWith('/') ? call.RecordingUrl : new URL(call.RecordingUrl).pathname;
    if (!RECORDING_PATH.test(path)) throw badRequest('The recording address is not the platform’s.');
    const media = await app.inject({ method: 'GET', url: path });
    if (media.statusCode === 200 && media.rawPayload.length <= MAX_RECORDING_BYTES) recording = media.rawPayload;
  }
  const turns = Array.isArray(call.Transcript)
    ? call.Transcript.slice(0, 200).map((t) => ({
        role: t.role === 'nuvo' ? 'nuvo' : 'caller',
        text: String(t.text ?? '').slice(0, 2000),
        at: typeof t.at === 'string' ? t.at : null,
      }))
    : [];
  const voicemail = typeof call.TranscriptionText === 'string' ? call.TranscriptionText.slice(0, 4000) : null;
  const spoken = [...turns.map((t) => t.text), voicemail ?? ''].join(' ');
  const startedAt =
    call.StartTime && !Number.isNaN(Date.parse(call.StartTime)) ? call.StartTime : new Date().toISOString();
  return db.transaction(() => {
    const id = Number(
      db
        .prepare(
          `INSERT INTO phone_calls (therapist_id, provider_call_id, direction, status, from_number, duration_seconds, started_at,
             crisis_flag, transcript_json, voicemail_transcript, recording, recording_type, created_at)
           VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
        )
        .run(
          therapistId,
          call.CallSid,
          call.Direction === 'outbound' ? 'outbound' : 'inbound',
          String(call.CallStatus || 'completed').slice(0, 40),
          String(call.From ?? '').slice(0, 40),
          Math.max(0, Math.round(Number(call.CallDuration) || 0)),
          startedAt,
          CRISIS.test(spoken) ? 1 : 0,
          JSON.stringify(turns),
          voicemail,
          recording,
          recording ? 'audio/wav' : null,
          new Date().toISOString(),
        ).lastInsertRowid,
    );
    let inquiryId: number | null = null;
    if (call.Direction !== 'outbound' && (voicemail || turns.length > 0)) {
      inquiryId = addInquiry(db, {
        therapistId,
        name: String(call.CallerName ?? '').slice(0, 200),
        contact: String(call.From ?? ''),
        message:
          voicemail ??
          turns
            .filter((t) => t.role !== 'nuvo')
            .map((t) => t.text)
            .join(' '),
        source: 'phone',
        channel: 'phone',
        callId: id,
        at: startedAt,
      });
      db.prepare('UPDATE phone_calls SET inquiry_id = ? WHERE id = ?').run(inquiryId, id);
    }
    return { id, inquiry_id: inquiryId };
  })();
}

/** The call log, the practice line's settings as far as this service keeps them, and the platform's callback. */
export const callRoutes: FastifyPluginAsync = async (app) => {
  const db = app.db;
  const me = (request: FastifyRequest) => requireAccount(request, 'clinician');
  const callFor = (request: FastifyRequest) => {
    const scope = frontDeskScope(db, me(request));
    const row = db.prepare(`SELECT ${COLUMNS} FROM phone_calls WHERE id = ?`).get(idParam(request)) as
      CallRow | undefined;
    if (!row || !scope.includes(row.therapist_id)) throw notFound('This call is not available.');
    return row;
  };

  app.get('/front-desk/calls', async (request) => {
    const scope = frontDeskScope(db, me(request));
    const query = queryOf(request);
    const filters = [
      query.direction === 'inbound' || query.direction === 'outbound' ? FILTERS[query.direction] : null,
      query.crisis === '1' ? FILTERS.crisis : null,
      query.has_voicemail === '1' ? FILTERS.voicemail : null,
    ].filter(Boolean);
    const limit = Math.min(100, Math.max(1, Number(query.limit) || 100));
    const where = `therapist_id IN (${scope.map(() => '?').join(', ')})${filters.map((f) => ` AND ${f}`).join('')}`;
    const rows = db
      .prepare(`SELECT ${COLUMNS} FROM phone_calls WHERE ${where} ORDER BY started_at DESC, id DESC LIMIT ?`)
      .all(...scope, limit) as CallRow[];
    const total = db
      .prepare(`SELECT count(*) FROM phone_calls WHERE ${where}`)
      .pluck()
      .get(...scope) as number;
    return { calls: rows.map(toCall), total };
  });

  app.get('/front-desk/calls/:id', async (request) => {
    const row = callFor(request);
    const patient = row.patient_id
      ? (db.prepare('SELECT id, client_id FROM patients WHERE id = ?').get(row.patient_id) as Fields | undefined)
      : undefined;
    return { call: toCall(row), patient: patient ?? null };
  });

  // Played through the clinician's own session: the recording never has a public address here.
  app.get('/front-desk/calls/:id/recording', async (request, reply) => {
    const row = callFor(request);
    const media = db.prepare('SELECT recording, recording_type FROM phone_calls WHERE id = ?').get(row.id) as {
      recording: Buffer | null;
      recording_type: string | null;
    };
    if (!media.recording) throw notFound('No recording is available; only the transcription was captured.');
    return reply
      .header('cache-control', 'no-store')
      .type(media.recording_type ?? 'audio/wav')
      .send(media.recording);
  });

  app.get('/front-desk/settings', async (request) => {
    const id = me(request);
    return {
      settings: {
        phone_status: 'available',
        phone_number: lineOf(id),
        phone_number_mode: 'provisioned',
        phone_enabled: true,
        phone_mode: 'overflow',
        call_recording_enabled: true,
        fit_criteria_configured: false,
      },
    };
  });

  await app.register(async (hook) => {
    hook.removeContentTypeParser('application/json');
    hook.addContentTypeParser('application/json', { parseAs: 'string' }, (_request, body, done) => done(null, body));
    hook.post('/public/webhooks/telephony', async (request, reply) => {
      const raw = typeof request.body === 'string' ? request.body : '';
      const check = verifySignature(webhookSecretOf(app), raw, request.headers[TELEPHONY_SIGNATURE_HEADER]);
      if (check !== 'ok') return sendError(reply, 400, 'The webhook signature is not valid.', { reason: check });
      let call: PlatformCall;
      try {
        call = JSON.parse(raw) as PlatformCall;
      } catch {
        throw badRequest('The webhook body is not valid JSON.');
      }
      if (typeof call.CallSid !== 'string' || !call.CallSid) throw badRequest('"CallSid" is required.');
      const kept = await recordCall(app, call);
      return { received: true, matched: kept !== null, call_id: kept?.id ?? null };
    });
  });
};
