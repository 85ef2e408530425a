import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto';

/**
 * Signed webhooks between the payment platform and the service. The header carries the time of
 * signing and an HMAC-SHA256 of "time.body" under the shared secret: "t=1700000000,v1=<hex>".
 * The receiver recomputes it, compares in constant time, and refuses a signature older (or newer)
 * than the tolerance, so a captured delivery cannot be replayed later.
 */
export const SIGNATURE_HEADER = 'payments-signature';
export const DEFAULT_TOLERANCE_SECONDS = 300;

export type SignatureCheck = 'ok' | 'missing' | 'malformed' | 'mismatch' | 'stale';

function digest(secret: string, timestamp: number, body: string): string {
  return createHmac('sha256', secret).update(`${timestamp}.${body}`, 'utf8').digest('hex');
}

export function signPayload(secret: string, body: string, timestamp = Math.floor(Date.now() / 1000)): string {
  return `t=${timestamp},v1=${digest(secret, timestamp, body)}`;
}

export function verifySignature(
  secret: string,
  body: string,
  header: unknown,
  nowSeconds = Math.floor(Date.now() / 1000),
  toleranceSeconds = DEFAULT_TOLERANCE_SECONDS,
): SignatureCheck {
  if (typeof header !== 'string' || header === '') return 'missing';
  const parts = new Map(
    header.split(',').map((part) => {
      const at = part.indexOf('=');
      return [part.slice(0, at).trim(), part.slice(at + 1).trim()] as const;
    }),
  );
  const t = parts.get('t') ?? '';
  const v1 = parts.get('v1') ?? '';
  if (!/^\d{1,12}$/.test(t) || !/^[0-9a-f]{64}$/.test(v1)) return 'malformed';
  const timestamp = Number(t);
  const expected = Buffer.from(digest(secret, timestamp, body), 'hex');
  if (!timingSafeEqual(expected, Buffer.from(v1, 'hex'))) return 'mismatch';
  if (Math.abs(nowSeconds - timestamp) > toleranceSeconds) return 'stale';
  return 'ok';
}

const generated = new WeakMap<object, string>();

/**
 * The webhook secret: the configured one, else one made for this run (the stand-in platform and
 * the service live in one process, so both read the same). Never logged, never answered.
 */
export function webhookSecretOf(app: { config: { paymentsWebhookSecret?: string | null } }): string {
  const configured = app.config.paymentsWebhookSecret;
  if (configured) return configured;
  // Keyed by the configuration, which every plugin of one service shares (each plugin has an instance of its own).
  let secret = generated.get(app.config);
  if (!secret) {
    secret = randomBytes(32).toString('hex');
    generated.set(app.config, secret);
  }
  return secret;
}
