import type { ReactNode } from 'react';
import { MobileShellEffects } from '../mobile/MobileShellEffects';
import { AdminAuthProvider } from './AdminAuthProvider';
import { AuthProvider } from './AuthProvider';
import { ClientAuthProvider } from './ClientAuthProvider';
import { IdleSignOut } from './IdleSignOut';

/** The three sessions and what watches over the clinician's; inside the router. */
export function SessionProviders({ children }: { children: ReactNode }) {
  return (
    <AuthProvider>
      <AdminAuthProvider>
        <ClientAuthProvider>
          {children}
          <IdleSignOut />
          <MobileShellEffects />
        </ClientAuthProvider>
      </AdminAuthProvider>
    </AuthProvider>
  );
}
