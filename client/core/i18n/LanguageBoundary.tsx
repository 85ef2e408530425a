import { Fragment, useSyncExternalStore, type ReactNode } from 'react';
import { i18n } from '.';

function subscribe(onChange: () => void): () => void {
  i18n.on('languageChanged', onChange);
  return () => i18n.off('languageChanged', onChange);
}

const language = () => i18n.language;

/**
 * Phrases are looked up while rendering, not through a hook, so a language switch without a
 * reload (a suggestion from the service) renders the tree again from here. Anything cached
 * above it (the query cache) stays.
 */
export function LanguageBoundary({ children }: { children: ReactNode }) {
  const current = useSyncExternalStore(subscribe, language, language);
  return <Fragment key={current}>{children}</Fragment>;
}
