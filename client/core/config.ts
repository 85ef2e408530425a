/**
 * Origin of the remote Nuvo service, fixed when the client is built
 * (NUVO_SERVICE_ORIGIN, default http://127.0.0.1:8787). Always a bare origin
 * without a trailing slash, so callers can append "/api/...".
 */
export const SERVICE_ORIGIN: string = __NUVO_SERVICE_ORIGIN__;

/**
 * Origin of the web edition as people outside the app open it (NUVO_PUBLIC_WEB_ORIGIN, default
 * the service origin). Links handed to someone else are built from it: inside the desktop host
 * the page's own origin (nuvo://localhost) is no address anyone else can open.
 */
export const PUBLIC_WEB_ORIGIN: string = __NUVO_PUBLIC_WEB_ORIGIN__;

/**
 * The product's own web hosts: links to them opened on a phone are routed inside the app. The
 * service serves the browser edition too, so its host is the one known here.
 */
export const PRODUCT_WEB_HOSTS: readonly string[] = [new URL(SERVICE_ORIGIN).hostname.toLowerCase()];
