/** Where a link opened from outside the app leads inside it; null when it is not ours to route. */
export function routeOpenedLink(url: string, webHosts: readonly string[], appScheme: string): string | null {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  const scheme = parsed.protocol.replace(/:$/, '').toLowerCase();
  let path: string;
  if (scheme === appScheme.toLowerCase()) {
    // "scheme://verify-email?token=…": the host part stands where the first path segment would.
    const host = parsed.hostname.toLowerCase();
    if (host === 'm') return '/m' + (parsed.pathname.replace(/\/+$/, '') || '') + parsed.search;
    path = `/${host}${parsed.pathname === '/' ? '' : parsed.pathname}`;
  } else if ((scheme === 'https' || scheme === 'http') && webHosts.includes(parsed.hostname.toLowerCase())) {
    path = parsed.pathname;
  } else {
    return null;
  }

  const first = path.split('/')[1] ?? '';
  const token = parsed.searchParams.get('token');
  if ((first === 'verify-email' || first === 'reset-password') && token) {
    return `/m/${first}?${new URLSearchParams({ token, source: 'native-app' }).toString()}`;
  }
  if (path.startsWith('/client/')) return path + parsed.search;
  if (path === '/staff/login' || path.startsWith('/practice/join/')) return '/m' + path + parsed.search;
  if (path === '/m' || path.startsWith('/m/')) return path + parsed.search;
  return null;
}

/** Where the shell's back button leaves the app (it minimises) instead of going back. */
export const BACK_LEAVES_APP_ON: readonly string[] = [
  '/m',
  '/m/today',
  '/m/workspace',
  '/m/clients',
  '/m/schedule',
  '/m/record',
  '/m/nuvo',
  '/m/more',
  '/m/login',
  '/m/staff/login',
];

export function backButtonAction(pathname: string, canGoBack: boolean): 'leave' | 'back' {
  const path = pathname.length > 1 ? pathname.replace(/\/+$/, '') : pathname;
  return !canGoBack || BACK_LEAVES_APP_ON.includes(path) ? 'leave' : 'back';
}
