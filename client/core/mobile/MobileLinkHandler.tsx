import { useEffect, useRef } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { PRODUCT_WEB_HOSTS } from '../config';
import { backButtonAction, routeOpenedLink } from './links.logic';
import { getMobileShell, isNativeMobile, PHONE_APP_SCHEME } from './shell';

/** Inside the mobile shell: links opened from outside land in the app, and the back button walks its history. */
export function MobileLinkHandler() {
  const navigate = useNavigate();
  const location = useLocation();
  const native = isNativeMobile();
  // The handlers are installed once; they read where the app is now through this.
  const where = useRef(location);
  where.current = location;

  useEffect(() => {
    const shell = getMobileShell();
    if (!native || !shell?.links) return undefined;
    const open = (url: string | null) => {
      const path = url ? routeOpenedLink(url, PRODUCT_WEB_HOSTS, PHONE_APP_SCHEME) : null;
      if (path) void navigate(path);
    };
    let active = true;
    void shell.links
      .launchUrl()
      .then((url) => active && open(url))
      .catch(() => {});
    const stop = shell.links.onUrlOpen(open);
    return () => {
      active = false;
      stop();
    };
  }, [native, navigate]);

  useEffect(() => {
    const shell = getMobileShell();
    if (!native || !shell?.backButton) return undefined;
    const { backButton } = shell;
    return backButton.onBack(({ canGoBack }) => {
      // The first entry of this app's history has the router's default key.
      const hasHistory = canGoBack && where.current.key !== 'default';
      if (backButtonAction(where.current.pathname, hasHistory) === 'leave') void backButton.minimize();
      else void navigate(-1);
    });
  }, [native, navigate]);

  return null;
}
