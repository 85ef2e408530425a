import { randomBytes } from 'node:crypto';
import type { FastifyInstance, FastifyPluginAsync } from 'fastify';
import { signPayload, webhookSecretOf } from '../../shared/webhookSignature.js';
import { badRequest, bodyOf } from '../../http.js';
import { speak } from './voice.js';

/** The header the platform signs its callbacks with; the scheme is the payments platform's. */
const SIGNATURE = 'telephony-signature';
/** Recordings the platform holds until the service has fetched them, by recording id. */
const recordings = new WeakMap<FastifyInstance['config'], Map<string, Buffer>>();
const held = (app: FastifyInstance) => {
  let map = recordings.get(app.config);
  if (!map) recordings.set(app.config, (map = new Map()));
  return map;
};

const sid = (prefix: string) => `${prefix}${randomBytes(16).toString('hex')}`;
const NUMBER = /^\+\d{10,15}$/;

export interface InboundCall {
  to: string;
  from: string;
  callerName?: string;
  /** What the caller says after the greeting; spoken into the recording and transcribed. */
  voicemail: string;
  startedAt?: string;
}

/**
 * Places an inbound call that ends in a voicemail, as the platform would: the greeting, the
 * caller's message recorded and transcribed, then the signed status callback to the service.
 */
export async function placeInboundCall(
  app: FastifyInstance,
  call: InboundCall,
): Promise<{ call_sid: string; status: number }> {
  const callSid = sid('CA');
  const audio = speak(call.voicemail);
  let recordingUrl: string | undefined;
  if (audio) {
    const recordingSid = sid('RE');
    held(app).set(recordingSid, audio);
    recordingUrl = `/api/public/telephony/recordings/${recordingSid}`;
  }
  const startedAt = call.startedAt ?? new Date().toISOString();
  // WAV at espeak-ng's 22050 Hz, 16-bit mono: the length of the speech in seconds.
  const seconds = audio ? Math.max(1, Math.round((audio.length - 44) / 44_100)) : 20;
  const body = JSON.stringify({
    CallSid: callSid,
    From: call.from,
    To: call.to,
    Direction: 'inbound',
    CallStatus: 'completed',
    CallDuration: seconds + 8,
    StartTime: startedAt,
    CallerName: call.callerName ?? '',
    Transcript: [
      {
        role: 'nuvo',
        text: 'Thanks for calling. The clinician is with a client. Please leave a message after the tone.',
        at: startedAt,
      },
    ],
    TranscriptionText: call.voicemail,
    RecordingUrl: recordingUrl,
  });
  const answer = await app.inject({
    method: 'POST',
    url: '/api/public/webhooks/telephony',
    headers: { 'content-type': 'application/json', [SIGNATURE]: signPayload(webhookSecretOf(app), body) },
    payload: body,
  });
  if (recordingUrl) held(app).delete(recordingUrl.split('/').at(-1) as string);
  return { call_sid: callSid, status: answer.statusCode };
}

/** The platform's own addresses: a test caller dialling a practice line, and the recordings it holds. */
export const telephonyStandinRoutes: FastifyPluginAsync = async (app) => {
  app.get('/public/telephony/recordings/:sid', async (request, reply) => {
    const audio = held(app).get(String((request.params as { sid: string }).sid));
    if (!audio) return reply.code(404).send({ error: 'Recording not found.' });
    return reply.type('audio/wav').send(audio);
  });

  // Anyone may dial a practice line, as on the real network; the test caller says what is given.
  app.post('/public/telephony/test-calls', async (request) => {
    const fields = bodyOf(request);
    const to = typeof fields.to === 'string' ? fields.to.trim() : '';
    const from = typeof fields.from === 'string' && fields.from.trim() ? fields.from.trim() : '+15105550100';
    const voicemail = typeof fields.voicemail === 'string' ? fields.voicemail.trim() : '';
    if (!NUMBER.test(to) || !NUMBER.test(from)) throw badRequest('Numbers are dialled as +1 and ten digits.');
    if (!voicemail || voicemail.length > 1000) throw badRequest('Say a voicemail of up to 1000 characters.');
    const callerName = typeof fields.caller_name === 'string' ? fields.caller_name.trim().slice(0, 100) : '';
    return placeInboundCall(app, { to, from, voicemail, callerName });
  });
};
