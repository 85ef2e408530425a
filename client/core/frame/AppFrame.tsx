import { useLocation } from 'react-router';
import { SessionProviders } from '../auth/SessionProviders';
import { FeaturesProvider, type Registry } from '../features/registry';
import { UpdatePrompt } from '../desktop/UpdatePrompt';
import { MobileLinkHandler } from '../mobile/MobileLinkHandler';
import { AppRoutes } from '../routes/AppRoutes';
import { OfflineAiSetupSlot, PageTitles, ScrollToTop } from './FrameEffects';
import { LegalGate } from './LegalGate';
import { RenderErrorBoundary } from './RenderErrorBoundary';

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
          <UpdatePrompt />
        </RenderErrorBoundary>
      </SessionProviders>
    </FeaturesProvider>
  );
}
