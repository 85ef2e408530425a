import { BrowserRouter } from 'react-router';
import { AppProviders } from './AppProviders';
import { AppFrame } from './frame/AppFrame';

export function App() {
  return (
    <AppProviders>
      <BrowserRouter>
        <AppFrame />
      </BrowserRouter>
    </AppProviders>
  );
}
