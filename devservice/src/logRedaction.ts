/**
 * Request URLs go to the log, and some URLs carry a secret: the one-time links in emails
 * ("/verify-email?token=…"), share links whose last segment is the token ("/assess/:token"),
 * sign-in codes. The log keeps the path's shape and drops the secret.
 */
const SECRET_QUERY_NAMES = [
  'token',
  'code',
  'mfa_token',
  'refresh_token',
  'access_token',
  'id_token',
  'desktop_login_code',
  'password',
  'secret',
  'key',
];

const SECRET_QUERY = new RegExp(`([?&](?:${SECRET_QUERY_NAMES.join('|')})=)[^&#]*`, 'gi');

/** Paths whose next segment is a token, with or without the phone layout's "/m" prefix. */
const TOKEN_PATH_PREFIXES = [
  '/assess/',
  '/checkin/',
  '/hours-share/',
  '/supervision-share/',
  '/portal/',
  '/practice/join/',
  '/treatment-plan-templates/shared/',
  '/api/public/',
];

const TOKEN_PATH = new RegExp(
  `^((?:/m)?(?:${TOKEN_PATH_PREFIXES.map((p) => p.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')).join('|')}))[^/?#]+`,
  'i',
);

export const REDACTED = '[redacted]';

export function redactUrl(url: string): string {
  return url.replace(TOKEN_PATH, `$1${REDACTED}`).replace(SECRET_QUERY, `$1${REDACTED}`);
}
