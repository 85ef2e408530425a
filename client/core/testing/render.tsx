import { render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { AppProviders } from '../AppProviders';
import { SessionProviders } from '../auth/SessionProviders';
import { createQueryClient } from '../lib/queryClient';
import { AppFrame } from '../frame/AppFrame';

/** Shows where the router is, so tests can assert in-app navigation. */
function LocationProbe() {
  const location = useLocation();
  return <div data-testid="location">{location.pathname + location.search}</div>;
}

/** The app as it runs: providers, sessions, the frame and the route table, starting at a path. */
export function renderApp(path: string) {
  return render(
    <AppProviders queryClient={createQueryClient()}>
      <MemoryRouter initialEntries={[path]}>
        <AppFrame />
        <LocationProbe />
      </MemoryRouter>
    </AppProviders>,
  );
}

/** One element inside the session providers, for provider tests. */
export function renderInSessions(children: ReactNode, path = '/') {
  return render(
    <AppProviders queryClient={createQueryClient()}>
      <MemoryRouter initialEntries={[path]}>
        <SessionProviders>
          <Routes>
            <Route path="*" element={children} />
          </Routes>
          <LocationProbe />
        </SessionProviders>
      </MemoryRouter>
    </AppProviders>,
  );
}
