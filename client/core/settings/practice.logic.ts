import { phrase } from '../i18n';

export type TelehealthCheck = { ok: true; url: string | null } | { ok: false; error: string };

/** A video link is a web address (http or https) or nothing; anything else could run or mislead. */
export function checkTelehealthUrl(input: string): TelehealthCheck {
  const url = input.trim();
  if (!url) return { ok: true, url: null };
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return { ok: false, error: phrase('Enter a full web address, starting with https://.') };
  }
  if (parsed.protocol !== 'https:' && parsed.protocol !== 'http:')
    return { ok: false, error: phrase('Enter a full web address, starting with https://.') };
  return { ok: true, url };
}

const word = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/** The name "Create a practice" suggests: the billing name, else the clinician's last (or first) name. */
export function suggestedPracticeName(billingName: unknown, therapist: Readonly<Record<string, unknown>> | null | undefined): string {
  const billing = word(billingName);
  if (billing) return billing;
  return `${word(therapist?.last_name) || word(therapist?.first_name) || 'My'} Practice`;
}
