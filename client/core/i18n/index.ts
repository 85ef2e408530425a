import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';

export const DEFAULT_NAMESPACE = 'common';
export const DEFAULT_LANGUAGE = 'en';

/** One instance for the app, handed to React through I18nextProvider. */
export const i18n = i18next.createInstance();

void i18n.use(initReactI18next).init({
  lng: DEFAULT_LANGUAGE,
  fallbackLng: DEFAULT_LANGUAGE,
  ns: [DEFAULT_NAMESPACE],
  defaultNS: DEFAULT_NAMESPACE,
  resources: { [DEFAULT_LANGUAGE]: { [DEFAULT_NAMESPACE]: {} } },
  // Values are rendered by React, which escapes them already.
  interpolation: { escapeValue: false },
  initAsync: false,
});

/** Keyed lookups in the "common" namespace. */
export const t = i18n.t.bind(i18n) as typeof i18n.t;

/**
 * Phrase lookup: the English sentence is its own key. No phrase tables are
 * loaded yet, so the English text comes back unchanged.
 */
export function translate(text: string): string {
  return text;
}
