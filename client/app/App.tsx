import { BrowserRouter } from 'react-router';
import { AppProviders } from '../core/AppProviders';
import { AppFrame } from '../core/frame/AppFrame';
import { REGISTRY } from './registry';

export function App() {
  return (
    <AppProviders>
      <BrowserRouter>
        <AppFrame registry={REGISTRY} />
      </BrowserRouter>
    </AppProviders>
  );
}
