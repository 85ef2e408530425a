/**
 * Origin of the remote Nuvo service, fixed when the client is built
 * (NUVO_SERVICE_ORIGIN, default http://127.0.0.1:8787). Always a bare origin
 * without a trailing slash, so callers can append "/api/...".
 */
export const SERVICE_ORIGIN: string = __NUVO_SERVICE_ORIGIN__;
