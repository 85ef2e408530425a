export { errorMessage, jsonObject, RequestError } from './errors';
export { apiBase, isDesktopHost, isNativeApp, isNativeMobile, isTokenMode, transportMode } from './platform';
export {
  ACTIVE_CHART_KEY,
  adminFetch,
  apiFetch,
  apiUpload,
  clientFetch,
  getToken,
  REALMS,
  refreshAdminSession,
  refreshClientSession,
  refreshSession,
  setToken,
} from './request';
