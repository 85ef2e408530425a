import '@mantine/core/styles.css';
import './ui/global.css';

import { MantineProvider } from '@mantine/core';
import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { useState, type ReactNode } from 'react';
import { I18nextProvider } from 'react-i18next';
import { i18n } from './i18n';
import { LanguageBoundary } from './i18n/LanguageBoundary';
import { createQueryClient } from './lib/queryClient';
import { COLOR_SCHEME, colorSchemeManager, pinkTheme, theme, useLook } from './ui/theme';

interface AppProvidersProps {
  children: ReactNode;
  /** Tests pass their own client so cached answers never leak between them. */
  queryClient?: QueryClient;
}

/** Everything but the router, so tests can wrap a page in a memory router instead. */
export function AppProviders({ children, queryClient }: AppProvidersProps) {
  const [client] = useState(() => queryClient ?? createQueryClient());
  const look = useLook();
  return (
    <I18nextProvider i18n={i18n}>
      <QueryClientProvider client={client}>
        <MantineProvider
          theme={look === 'pink' ? pinkTheme : theme}
          defaultColorScheme={COLOR_SCHEME}
          colorSchemeManager={colorSchemeManager}
        >
          <LanguageBoundary>{children}</LanguageBoundary>
        </MantineProvider>
      </QueryClientProvider>
    </I18nextProvider>
  );
}
