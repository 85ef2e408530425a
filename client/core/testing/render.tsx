import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { AppProviders } from '../AppProviders';
import { SessionProviders } from '../auth/SessionProviders';
import { FeaturesProvider, EMPTY_REGISTRY, type Registry } from '../features/registry';
import { createQueryClient } from '../lib/queryClient';
import { AppFrame } from '../frame/AppFrame';

let registry: Registry = EMPTY_REGISTRY;

/** The composed features tests render with; the test setup installs the app's own once. */
export function installTestRegistry(composed: Registry): void {
  registry = composed;
}

export function testRegistry(): Registry {
  return registry;
}

/** Shows where the router is, so tests can assert in-app navigation. */
function LocationProbe() {
  const location = useLocation();
  return <div data-testid="location">{location.pathname + location.search}</div>;
}

/** The app as it runs: providers, sessions, the frame and the route table, starting at a path. */
export function renderPage(path: string) {
  return render(
    <AppProviders queryClient={createQueryClient()}>
      <MemoryRouter initialEntries={[path]}>
        <AppFrame registry={registry} />
        <LocationProbe />
      </MemoryRouter>
    </AppProviders>,
  );
}

/** One element inside the session providers, for provider and page tests. */
export function renderInSessions(children: ReactNode, path = '/') {
  return render(
    <AppProviders queryClient={createQueryClient()}>
      <MemoryRouter initialEntries={[path]}>
        <FeaturesProvider registry={registry}>
          <SessionProviders>
            <Routes>
              <Route path="*" element={children} />
            </Routes>
            <LocationProbe />
          </SessionProviders>
        </FeaturesProvider>
      </MemoryRouter>
    </AppProviders>,
  );
}
