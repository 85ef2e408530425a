import { fetchPatients } from '../../clinical/patients';
import { apiFetch, errorMessage, getJson, readBody, RequestError, sendJson } from '../../core/api';
import { translate } from '../../core/i18n';
import { plainDirection } from '../../core/lib/bidi';
import { IDEMPOTENCY_HEADER } from '../../core/lib/outbox';
import type { BillingStatus, GoodFaithEstimate, InvoiceList, PaymentPlan, PayoutWatchdog, ServiceRate, Superbill } from './types';

const BASE = '/billing/client-payments';

export const billingKeys = {
  all: ['billing'] as const,
  status: () => ['billing', 'status'] as const,
  invoices: () => ['billing', 'invoices'] as const,
  services: () => ['billing', 'services'] as const,
  superbills: () => ['billing', 'superbills'] as const,
  estimates: () => ['billing', 'estimates'] as const,
  plans: () => ['billing', 'plans'] as const,
  watchdog: () => ['billing', 'watchdog'] as const,
  clients: () => ['billing', 'clients'] as const,
};

export const fetchStatus = () => getJson<BillingStatus>(`${BASE}/status`, { fallback: 'Could not load billing.' });
export const fetchInvoices = () => getJson<InvoiceList>(`${BASE}/invoices`, { fallback: 'Could not load payment requests.' });
export const fetchServices = async () =>
  (await getJson<{ services: ServiceRate[] }>(`${BASE}/services`, { fallback: 'Could not load your rate card.' })).services;
export const fetchSuperbills = async () =>
  (await getJson<{ superbills: Superbill[] }>(`${BASE}/superbills`, { fallback: 'Could not load superbills.' })).superbills;
export const fetchEstimates = async () =>
  (await getJson<{ estimates: GoodFaithEstimate[] }>(`${BASE}/good-faith-estimates`, { fallback: 'Could not load estimates.' })).estimates;
export const fetchPlans = async () =>
  (await getJson<{ plans: PaymentPlan[] }>(`${BASE}/payment-plans`, { fallback: 'Could not load payment plans.' })).plans;
export const fetchWatchdog = () => getJson<PayoutWatchdog>(`${BASE}/payout-watchdog`, { fallback: 'Could not load payouts.' });
export const fetchClients = async () =>
  (await fetchPatients('active', '')).map((row) => ({
    id: row.id,
    name: plainDirection(String((typeof row.display_name === 'string' && row.display_name) || row.client_id)),
  }));

/**
 * A billing action, sent once: its key goes with every try, so a retry after a lost answer or a
 * second click that slipped through gets the first answer and changes nothing more.
 */
export async function billingAction<T>(path: string, body: unknown, fallback: string, key: string = crypto.randomUUID()): Promise<T> {
  let response: Response;
  try {
    response = await apiFetch(`${BASE}${path}`, {
      method: 'POST',
      headers: { [IDEMPOTENCY_HEADER]: key },
      body: JSON.stringify(body ?? {}),
    });
  } catch {
    throw new RequestError(translate(fallback), 0, null);
  }
  if (!response.ok) throw new RequestError(await errorMessage(response, translate(fallback)), response.status, null);
  return (await readBody(response)) as T;
}

export const postBilling = <T>(path: string, body: unknown, fallback: string) => sendJson<T>('POST', `${BASE}${path}`, body, { fallback });
export const deleteService = (id: number) =>
  sendJson<{ services: ServiceRate[] }>('DELETE', `${BASE}/services/${id}`, undefined, { fallback: 'Could not remove the service' });

export const runPastDue = () =>
  sendJson<{ proposal?: { id: number }; message?: string }>(
    'POST',
    '/assistant/past-due/run',
    {},
    {
      fallback: 'Could not create a past-due proposal.',
    },
  );
