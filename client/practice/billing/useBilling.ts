import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useState } from 'react';
import { useAuth } from '../../core/auth/AuthProvider';
import { translate } from '../../core/i18n';
import { openExternal } from '../../core/lib/links';
import { apiBase, isDesktopHost } from '../../core/api';
import { followableAddress } from '../../core/lib/links';
import {
  billingKeys,
  fetchClients,
  fetchEstimates,
  fetchInvoices,
  fetchPlans,
  fetchServices,
  fetchStatus,
  fetchSuperbills,
  fetchWatchdog,
} from './api';

export interface Notice {
  tone: 'ok' | 'error';
  text: string;
}

/**
 * The billing page's state, shared by the desktop page and its phone twin: every list, one
 * action at a time (buttons wait while one runs), and the last outcome as a short sentence.
 */
export function useBilling() {
  const { therapist } = useAuth();
  const queryClient = useQueryClient();
  const status = useQuery({ queryKey: billingKeys.status(), queryFn: fetchStatus });
  const invoices = useQuery({ queryKey: billingKeys.invoices(), queryFn: fetchInvoices });
  const clients = useQuery({ queryKey: billingKeys.clients(), queryFn: fetchClients });
  const superbills = useQuery({ queryKey: billingKeys.superbills(), queryFn: fetchSuperbills });
  const estimates = useQuery({ queryKey: billingKeys.estimates(), queryFn: fetchEstimates });
  // A rate card that cannot be read leaves the picker empty; the page carries on.
  const services = useQuery({ queryKey: billingKeys.services(), queryFn: fetchServices, retry: false });
  const plans = useQuery({ queryKey: billingKeys.plans(), queryFn: fetchPlans });
  const eligible = status.data?.eligibility.eligible === true;
  const watchdog = useQuery({ queryKey: billingKeys.watchdog(), queryFn: fetchWatchdog, enabled: eligible });
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState<Notice | null>(null);

  /** Runs one action; its success sentence (or the refusal's) becomes the notice, and the lists reload. */
  const run = useCallback(
    async <T>(action: () => Promise<T>, success: (result: T) => string | null): Promise<T | null> => {
      setBusy(true);
      setNotice(null);
      try {
        const result = await action();
        const text = success(result);
        if (text) setNotice({ tone: 'ok', text });
        return result;
      } catch (error) {
        setNotice({ tone: 'error', text: error instanceof Error ? error.message : translate('Something went wrong.') });
        return null;
      } finally {
        setBusy(false);
        await queryClient.invalidateQueries({ queryKey: billingKeys.all });
      }
    },
    [queryClient],
  );

  /**
   * Follows an address a service answer gave (checkout, onboarding), only when it is https or
   * this service's own; in the desktop window it opens in the system browser.
   */
  const follow = useCallback(async (url: unknown, refusedText: string): Promise<boolean> => {
    const safe = followableAddress(url, apiBase());
    if (!safe) {
      setNotice({ tone: 'error', text: translate(refusedText) });
      return false;
    }
    if (isDesktopHost()) return openExternal(safe);
    window.location.assign(safe);
    return true;
  }, []);

  return {
    therapist,
    associate: therapist?.credential_type === 'associate',
    status,
    invoices,
    clients,
    superbills,
    estimates,
    services,
    plans,
    watchdog,
    eligible,
    busy,
    notice,
    setNotice,
    run,
    follow,
  };
}

export type BillingState = ReturnType<typeof useBilling>;
