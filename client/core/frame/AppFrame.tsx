import { useLocation } from 'react-router';
import { SessionProviders } from '../auth/SessionProviders';
import { UpdatePrompt } from '../desktop/UpdatePrompt';
import { MobileLinkHandler } from '../mobile/MobileLinkHandler';
import { AppRoutes } from '../routes/AppRoutes';
import { OfflineAiSetupSlot, PageTitles, ScrollToTop } from './FrameEffects';
import { LegalGate } from './LegalGate';
import { RenderErrorBoundary } from './RenderErrorBoundary';

/** Everything inside the router: sessions, the error boundary, the routes and what stays mounted beside them. */
export function AppFrame() {
  const { pathname } = useLocation();
  return (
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
  );
}
