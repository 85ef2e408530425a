import { apiFetch, readBody, sendJson } from '../../core/api';
import { phrase } from '../../core/i18n';

export interface GuestInvite {
  join_url?: string;
  url?: string;
  sms?: { status?: string; reason?: string } | null;
}

export const telehealthKeys = {
  config: ['telehealth', 'config'] as const,
};

/** Whether video is on for this practice; anything but a clear yes hides it. */
export async function fetchTelehealthEnabled(): Promise<boolean> {
  const response = await apiFetch('/telehealth/config');
  if (!response.ok) return false;
  const body = (await readBody(response)) as { enabled?: boolean } | null;
  return body?.enabled === true;
}

/** A join link for the client, texted to them when the service can. */
export async function sendGuestInvite(patientId: number): Promise<GuestInvite> {
  const body = await sendJson<GuestInvite | null>(
    'POST',
    '/telehealth/guest-invite',
    { patient_id: patientId },
    {
      fallback: phrase('Could not create the video link.'),
    },
  );
  return body ?? {};
}
