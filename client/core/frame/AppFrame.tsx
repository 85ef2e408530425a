import { useLocation } from 'react-router';
import { SessionProviders } from '../auth/SessionProviders';
import { FeaturesProvider, type Registry } from '../features/registry';
import { lazy, Suspense } from 'react';
import { isDesktopHost } from '../desktop/host';
import { MobileLinkHandler } from '../mobile/MobileLinkHandler';
import { AppRoutes } from '../routes/AppRoutes';
import { OfflineAiSetupSlot, PageTitles, ScrollToTop } from './FrameEffects';
import { LegalGate } from './LegalGate';
import { RenderErrorBoundary } from './RenderErrorBoundary';

// Only the desktop window updates itself: a browser never loads the updater.
const UpdatePrompt = lazy(() => import('../desktop/UpdatePrompt').then((m) => ({ default: m.UpdatePrompt })));
const SessionMemoryNotice = lazy(() => import('../desktop/SessionMemoryNotice').then((m) => ({ default: m.SessionMemoryNotice })));

/**
 * Everything inside the router: sessions, the error boundary, the routes and what stays mounted
 * beside them, all built from the features the app is composed of.
 */
export function AppFrame({ registry }: { registry: Registry }) {
  const { pathname } = useLocation();
  return (
    <FeaturesProvider registry={registry}>
      <SessionProviders>
        <RenderErrorBoundary resetKey={pathname}>
          <AppRoutes />
          <MobileLinkHandler />
          <PageTitles />
          <ScrollToTop />
          <LegalGate />
          <OfflineAiSetupSlot />
          {isDesktopHost() && (
            <Suspense fallback={null}>
              <UpdatePrompt />
              <SessionMemoryNotice />
            </Suspense>
          )}
        </RenderErrorBoundary>
      </SessionProviders>
    </FeaturesProvider>
  );
}
