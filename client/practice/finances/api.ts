import { apiFetch, errorMessage, getJson, RequestError, sendJson } from '../../core/api';
import { translate } from '../../core/i18n';
import { IDEMPOTENCY_HEADER, newOutboxId } from '../../core/lib/outbox';

export interface FinanceSummary {
  collected: { month_cents: number; year_cents: number; all_time_cents: number };
  take_home: { month_cents: number; year_cents: number };
  outstanding_cents: number;
  outstanding_count: number;
  past_due_cents: number;
  past_due_count: number;
  expenses: { month_cents: number; year_cents: number };
  net: { month_cents: number; year_cents: number };
  goal: { monthly_goal_cents: number; progress_pct: number | null };
  projection: { month_run_rate_cents: number; day_of_month: number; days_in_month: number };
  tax: { setaside_pct: number; year_setaside_cents: number; year_net_cents: number; next_due_date: string | null };
  ar_aging: Record<
    'current_cents' | 'days_1_30_cents' | 'days_31_60_cents' | 'days_61_90_cents' | 'days_90_plus_cents' | 'total_cents',
    number
  >;
  today: string;
}

export interface Expense {
  id: number;
  amount_cents: number;
  category: string;
  description: string;
  expense_date: string;
}

export interface Payout {
  id: number;
  amount_cents: number;
  arrival_date: string;
  status: string;
  reconciled_at: string | null;
}

const BASE = '/billing/client-payments';
export const EXPENSES_PATH = `${BASE}/expenses`;
export const financeKeys = { all: ['finances'] as const };

export const fetchSummary = () => getJson<FinanceSummary>(`${BASE}/finance-summary`, { fallback: 'Could not load finances' });
export const fetchExpenses = async () =>
  (await getJson<{ expenses: Expense[] }>(EXPENSES_PATH, { fallback: 'Could not load finances' })).expenses;
export const fetchPayouts = async () =>
  (await getJson<{ payouts: Payout[] }>(`${BASE}/payouts`, { fallback: 'Could not load finances' })).payouts;
export const saveGoal = (dollars: string) =>
  sendJson('POST', `${BASE}/finance-goal`, { monthly_goal_dollars: dollars.trim() || 0 }, { fallback: 'Could not save goal' });
export const saveTax = (pct: string) =>
  sendJson('POST', `${BASE}/finance-tax`, { setaside_pct: Number.parseInt(pct, 10) || 0 }, { fallback: 'Could not save tax rate' });
export const deleteExpense = (id: number) =>
  sendJson('DELETE', `${EXPENSES_PATH}/${id}`, undefined, { fallback: 'Could not delete expense' });

/**
 * Adds an expense under a key of its own, the one the outbox would replay it with: a network
 * failure throws with status 0 so the page can queue it.
 */
export async function postExpense(body: unknown, key: string = newOutboxId()): Promise<void> {
  let response: Response;
  try {
    response = await apiFetch(EXPENSES_PATH, { method: 'POST', headers: { [IDEMPOTENCY_HEADER]: key }, body: JSON.stringify(body) });
  } catch {
    throw new RequestError(translate('Could not add expense'), 0, null);
  }
  if (!response.ok) throw new RequestError(await errorMessage(response, translate('Could not add expense')), response.status, null);
}
