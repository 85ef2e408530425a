// What the billing area may call: the platform's answers, as the real platform's client library would give them.
export {
  connectStatus,
  createCheckout,
  payoutSummary,
  readyAccount,
  recordPayout,
  refreshAccount,
  refundPayment,
  resetAccount,
  settleCheckout,
  startOnboarding,
  type ConnectStatus,
} from './store.js';
export { deliverWebhook } from './routes.js';
