import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { apiFetch, errorMessage, readBody } from '../api';
import { translate } from '../i18n';
import { APP_RESUMED_EVENT } from '../mobile/MobileShellEffects';
import { useEffect } from 'react';
import type { AlertRow } from './alerts.logic';

export const ALERTS_KEY = ['patients', 'alerts'] as const;
export const ALERTS_REFRESH_MS = 30_000;

function rowsOf(body: unknown): AlertRow[] {
  const list = Array.isArray(body) ? body : (body as { alerts?: unknown } | null)?.alerts;
  return Array.isArray(list) ? list.filter((row): row is AlertRow => !!row && typeof row === 'object' && 'id' in row) : [];
}

async function fetchAlerts(): Promise<AlertRow[]> {
  const response = await apiFetch('/patients/alerts');
  if (!response.ok) throw new Error(await errorMessage(response, translate('Could not load alerts.')));
  return rowsOf(await readBody(response));
}

async function post(path: string, fallback: string): Promise<void> {
  const response = await apiFetch(path, { method: 'POST' });
  if (!response.ok) throw new Error(await errorMessage(response, translate(fallback)));
}

/** The header's alert list: refreshed every 30 s and when the phone app comes back. */
export function useAlerts(enabled: boolean) {
  const queryClient = useQueryClient();
  const query = useQuery({ queryKey: ALERTS_KEY, queryFn: fetchAlerts, enabled, refetchInterval: ALERTS_REFRESH_MS });

  useEffect(() => {
    const reload = () => void queryClient.invalidateQueries({ queryKey: ALERTS_KEY });
    window.addEventListener(APP_RESUMED_EVENT, reload);
    return () => window.removeEventListener(APP_RESUMED_EVENT, reload);
  }, [queryClient]);

  const markRead = useMutation({
    mutationFn: (id: number) => post(`/patients/alerts/${encodeURIComponent(String(id))}/read`, 'Could not mark the alert as read.'),
    onSettled: () => queryClient.invalidateQueries({ queryKey: ALERTS_KEY }),
  });
  const dismissAll = useMutation({
    mutationFn: () => post('/patients/alerts/dismiss-all', 'Could not clear the alerts.'),
    onSettled: () => queryClient.invalidateQueries({ queryKey: ALERTS_KEY }),
  });
  return { query, markRead, dismissAll };
}
