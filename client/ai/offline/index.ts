// The offline model other AI features fall back to when the service cannot be reached.
export { isNetworkFailure, OFFLINE_ANSWER_HEADER, offlineChat, offlineStreamFetch } from './sidecar';
