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
  // The one-time value that ties a calendar provider's consent to the clinician who asked.
  'state',
  // Portal sign-up links: a prospect's invite ("/portal/redeem?invite=") and a care request's token.
  'invite',
  'prospect_token',
  'public_token',
];

const SECRET_NAMES = new Set(SECRET_QUERY_NAMES);

/** Paths whose next segment is a token, with or without the phone layout's "/m" prefix. */
const TOKEN_PATH_PREFIXES = [
  '/assess/',
  '/checkin/',
  '/hours-share/',
  '/supervision-share/',
  '/portal/',
  '/practice/join/',
  '/treatment-plan-templates/shared/',
  '/join/',
  '/api/hours-share/',
  '/api/supervision-share/',
  '/api/calendar-feed/',
  // The public assessment and check-in calls name their kind before the token.
  '/api/public/assess/',
  '/api/public/checkin/',
  // The payment stand-in's hosted pages: the checkout and account ids in them are the keys.
  '/api/public/checkout/',
  '/api/public/payments-onboarding/',
  '/api/public/',
].map((prefix) => prefix.split('/').filter(Boolean));

export const REDACTED = '[redacted]';

/** As the router and the query parser read it; text that is not valid encoding stays as is. */
function decoded(part: string): string {
  try {
    return decodeURIComponent(part.replace(/\+/g, ' '));
  } catch {
    return part;
  }
}

function redactPath(path: string): string {
  const segments = path.split('/');
  const names = segments.map((segment) => decoded(segment).toLowerCase());
  const start = names[1] === 'm' ? 2 : 1;
  for (const prefix of TOKEN_PATH_PREFIXES) {
    const at = start + prefix.length;
    if (at < segments.length && segments[at] !== '' && prefix.every((name, i) => names[start + i] === name)) {
      segments[at] = REDACTED;
      return segments.join('/');
    }
  }
  return path;
}

/**
 * Names are compared decoded ("?co%64e=" is read as "code"), so no spelling slips past; ";"
 * separates pairs as "&" does, since some parsers read it so.
 */
function redactQuery(query: string): string {
  return query
    .split(/(?<=[&;])|(?=[&;])/)
    .map((pair) => {
      if (pair === '&' || pair === ';') return pair;
      const equals = pair.indexOf('=');
      if (equals < 0) return pair;
      const name = decoded(pair.slice(0, equals)).toLowerCase();
      return SECRET_NAMES.has(name) ? `${pair.slice(0, equals)}=${REDACTED}` : pair;
    })
    .join('');
}

/** Path parameters that are the credential themselves, whatever the route calls them. */
const SECRET_PARAM_NAMES = new Set(['token']);

/**
 * The matched route of a request: its pattern ("/api/public/assess/:token") and the names of
 * parameters it declares secret besides those in SECRET_PARAM_NAMES (route config `secretParams`).
 */
export interface MatchedRoute {
  pattern: string;
  secretParams?: readonly string[];
}

/** Replaces each segment the route's pattern marks as a secret parameter; null when none is. */
function redactByRoute(path: string, route: MatchedRoute): string | null {
  const pattern = route.pattern.split('/');
  const segments = path.split('/');
  if (pattern.length !== segments.length) return null;
  const secret = new Set([...SECRET_PARAM_NAMES, ...(route.secretParams ?? [])]);
  let changed = false;
  pattern.forEach((part, i) => {
    if (part.startsWith(':') && secret.has(part.slice(1))) {
      segments[i] = REDACTED;
      changed = true;
    }
  });
  return changed ? segments.join('/') : null;
}

/**
 * With the matched route, its secret parameters are taken out wherever they stand; without one
 * (a page of the client, an unknown path), the known token-bearing prefixes are.
 */
export function redactUrl(url: string, route?: MatchedRoute): string {
  const hashAt = url.indexOf('#');
  const fragment = hashAt < 0 ? '' : url.slice(hashAt);
  const rest = hashAt < 0 ? url : url.slice(0, hashAt);
  const queryAt = rest.indexOf('?');
  const rawPath = queryAt < 0 ? rest : rest.slice(0, queryAt);
  const path = (route && redactByRoute(rawPath, route)) ?? redactPath(rawPath);
  if (queryAt < 0) return path + fragment;
  return `${path}?${redactQuery(rest.slice(queryAt + 1))}${fragment}`;
}

/**
 * Public pages that promise their visitor nothing identifying is kept: their request lines leave
 * out the caller's address.
 */
const ANONYMOUS_PATHS = ['/api/public/lethality-screen'];

export function isAnonymousPath(url: string): boolean {
  const path = url.split('?')[0] ?? '';
  return ANONYMOUS_PATHS.includes(path.replace(/\/+$/, ''));
}
