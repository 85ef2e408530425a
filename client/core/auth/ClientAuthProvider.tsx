import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { ACTIVE_CHART_KEY } from '../api/request';
import { clearRealmTokens } from '../api/tokens';
import { removeStorage } from '../lib/storage';
import { fetchRealmRecord, postRealmLogout, storeRealmTokens } from './realmSession';
import type { ClientRecord } from './types';
import { removeClinicalTextWithPrefix } from '../lib/clinicalStorage';

export const CLIENT_DRAFT_PREFIX = 'nuvo_client_message_draft';

export interface ClientAuthContextValue {
  client: ClientRecord | null;
  isLoading: boolean;
  login(token: string | null | undefined, client: ClientRecord, refreshToken?: string | null): void;
  logout(): Promise<void>;
}

export const ClientAuthContext = createContext<ClientAuthContextValue | null>(null);

export function ClientAuthProvider({ children }: { children: ReactNode }) {
  const [client, setClient] = useState<ClientRecord | null>(null);
  const [isLoading, setIsLoading] = useState(true);

  useEffect(() => {
    let current = true;
    void fetchRealmRecord<ClientRecord>('client', '/client-auth/me', { refreshOn401: true }).then((record) => {
      if (!current) return;
      setClient(record);
      setIsLoading(false);
    });
    return () => {
      current = false;
    };
  }, []);

  const login = useCallback<ClientAuthContextValue['login']>((token, record, refreshToken) => {
    storeRealmTokens('client', token, refreshToken);
    setClient(record);
    setIsLoading(false);
  }, []);

  const logout = useCallback(async () => {
    await postRealmLogout('client', '/client-auth/logout');
    await clearRealmTokens('client');
    // Unsent messages may describe the client's situation; they leave with the session.
    removeClinicalTextWithPrefix(CLIENT_DRAFT_PREFIX);
    removeStorage(ACTIVE_CHART_KEY);
    setClient(null);
  }, []);

  const value = useMemo(() => ({ client, isLoading, login, logout }), [client, isLoading, login, logout]);
  return <ClientAuthContext.Provider value={value}>{children}</ClientAuthContext.Provider>;
}

export function useClientAuth(): ClientAuthContextValue {
  const context = useContext(ClientAuthContext);
  if (!context) throw new Error('useClientAuth must be used inside ClientAuthProvider');
  return context;
}
