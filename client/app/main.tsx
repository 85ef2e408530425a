import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { currentLanguage, i18nReady } from '../core/i18n';
import { installStreamIteration } from '../core/lib/streamIteration';

const container = document.getElementById('root');
if (!container) throw new Error('index.html has no #root element');

document.documentElement.lang = currentLanguage();
installStreamIteration();

// The first render waits for the phrase table, so a Spanish user never sees English flash by.
void i18nReady.then(() =>
  createRoot(container).render(
    <StrictMode>
      <App />
    </StrictMode>,
  ),
);
