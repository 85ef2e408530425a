import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { clearRealmTokens } from '../api/tokens';
import { fetchRealmRecord, postRealmLogout, storeRealmTokens } from './realmSession';
import type { AdminRecord } from './types';

export interface AdminAuthContextValue {
  admin: AdminRecord | null;
  isLoading: boolean;
  adminLogin(token: string | null | undefined, admin: AdminRecord, refreshToken?: string | null): void;
  adminLogout(): Promise<void>;
}

export const AdminAuthContext = createContext<AdminAuthContextValue | null>(null);

export function AdminAuthProvider({ children }: { children: ReactNode }) {
  const [admin, setAdmin] = useState<AdminRecord | null>(null);
  const [isLoading, setIsLoading] = useState(true);

  useEffect(() => {
    let current = true;
    void fetchRealmRecord<AdminRecord>('admin', '/auth/admin-me', { refreshOn401: false }).then((record) => {
      if (!current) return;
      setAdmin(record);
      setIsLoading(false);
    });
    return () => {
      current = false;
    };
  }, []);

  const adminLogin = useCallback<AdminAuthContextValue['adminLogin']>((token, record, refreshToken) => {
    storeRealmTokens('admin', token, refreshToken);
    setAdmin(record);
    setIsLoading(false);
  }, []);

  const adminLogout = useCallback(async () => {
    await postRealmLogout('admin', '/auth/admin-logout');
    await clearRealmTokens('admin');
    setAdmin(null);
  }, []);

  const value = useMemo(() => ({ admin, isLoading, adminLogin, adminLogout }), [admin, isLoading, adminLogin, adminLogout]);
  return <AdminAuthContext.Provider value={value}>{children}</AdminAuthContext.Provider>;
}

export function useAdminAuth(): AdminAuthContextValue {
  const context = useContext(AdminAuthContext);
  if (!context) throw new Error('useAdminAuth must be used inside AdminAuthProvider');
  return context;
}
