import type { FastifyInstance } from 'fastify';
import type { PatientRecord } from '../patients/store.js';

export type Delivery = { sent: boolean; sent_via: 'sms' | 'email' | null; delivery_error: string | null };

/**
 * The channel a message to this client would go by, or why there is none. Asking first keeps a
 * sender that cannot reach the client from minting a link nobody receives.
 */
export function channelOf(
  patient: PatientRecord,
): { via: 'sms'; to: string } | { via: 'email'; to: string } | { via: null; reason: string | null } {
  const preference = String(patient.preferred_contact_method ?? 'ask');
  const phone = typeof patient.phone === 'string' && patient.phone ? patient.phone : null;
  const email = typeof patient.email === 'string' && patient.email ? patient.email : null;
  if (preference === 'sms' && phone && Number(patient.sms_consent) === 1) return { via: 'sms', to: phone };
  if (preference === 'email' && email) return { via: 'email', to: email };
  if (preference === 'sms' && phone) return { via: null, reason: 'The client has not agreed to text messages.' };
  return { via: null, reason: null };
}

/** Sends a link by the client's preferred channel; the message names no clinician and no measure. */
export function deliver(app: FastifyInstance, patient: PatientRecord, link: string, subject: string): Delivery {
  const channel = channelOf(patient);
  if (channel.via === 'sms') {
    app.outbox.send({ to: channel.to, subject: `SMS: ${subject}`, text: `${subject}: ${link}`, link });
    return { sent: true, sent_via: 'sms', delivery_error: null };
  }
  if (channel.via === 'email') {
    app.outbox.send({
      to: channel.to,
      subject,
      text: `Hello,\n\n${subject}:\n${link}\n\nThe link works once.`,
      link,
    });
    return { sent: true, sent_via: 'email', delivery_error: null };
  }
  return { sent: false, sent_via: null, delivery_error: channel.reason };
}
