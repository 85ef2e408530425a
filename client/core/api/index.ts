export { errorMessage, failureText, jsonObject, readBody, RequestError } from './errors';
export { getJson, refusal, request, sendJson, type JsonOptions } from './json';
export { apiBase, isDesktopHost, isNativeApp, isNativeMobile, isTokenMode, transportMode } from './platform';
export { ACTIVE_CHART_KEY, adminFetch, apiFetch, apiUpload, clientFetch, getToken, REALMS, setToken } from './request';
