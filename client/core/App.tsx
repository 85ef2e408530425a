import { BrowserRouter } from 'react-router';
import { AppProviders } from './AppProviders';
import { SessionProviders } from './auth/SessionProviders';
import { AppRoutes } from './routes/AppRoutes';

export function App() {
  return (
    <AppProviders>
      <BrowserRouter>
        <SessionProviders>
          <AppRoutes />
        </SessionProviders>
      </BrowserRouter>
    </AppProviders>
  );
}
