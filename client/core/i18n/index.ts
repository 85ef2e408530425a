import i18next from 'i18next';
import { Settings } from 'luxon';
import { initReactI18next } from 'react-i18next';
import { readStorage } from '../lib/storage';
import { en } from './keys/en';
import { es } from './keys/es';
import { fr } from './keys/fr';
import { zh } from './keys/zh';
import { baseCode, DEFAULT_LANGUAGE, isLanguageCode, localeFor, LOCALE_STORAGE_KEY, type LanguageCode } from './languages';

export { LANGUAGES, LOCALE_STORAGE_KEY, isLanguageCode, localeFor, type LanguageCode } from './languages';
export { DEFAULT_LANGUAGE };
export const DEFAULT_NAMESPACE = 'common';

/** The user's own stored choice, when it is one of ours; anything else stored is ignored. */
export function storedLanguage(): LanguageCode | null {
  const stored = readStorage(LOCALE_STORAGE_KEY);
  return isLanguageCode(stored) ? stored : null;
}

/** One instance for the app, handed to React through I18nextProvider. */
export const i18n = i18next.createInstance();

void i18n.use(initReactI18next).init({
  lng: storedLanguage() ?? DEFAULT_LANGUAGE,
  fallbackLng: DEFAULT_LANGUAGE,
  ns: [DEFAULT_NAMESPACE],
  defaultNS: DEFAULT_NAMESPACE,
  resources: {
    en: { [DEFAULT_NAMESPACE]: en },
    es: { [DEFAULT_NAMESPACE]: es },
    zh: { [DEFAULT_NAMESPACE]: zh },
    fr: { [DEFAULT_NAMESPACE]: fr },
  },
  // Values are rendered by React, which escapes them already.
  interpolation: { escapeValue: false },
  returnNull: false,
  initAsync: false,
});

// Dates written with luxon's own patterns follow the interface language, as the Intl ones do.
const followLanguage = (language: string) => {
  Settings.defaultLocale = localeFor(language);
};
followLanguage(i18n.language);
i18n.on('languageChanged', followLanguage);

export type KeyValues = Record<string, unknown> & { defaultValue?: string };

/**
 * Keyed lookup in the "common" namespace: the current language, then English, then the given
 * default (the key itself when there is none). The default may also come as i18next's
 * `{ defaultValue }` option.
 */
export function t(key: string, defaultValue?: string | KeyValues, values?: Record<string, unknown>): string {
  const options: KeyValues = typeof defaultValue === 'object' && defaultValue !== null ? { ...defaultValue } : { ...values };
  const fallback = (typeof defaultValue === 'string' ? defaultValue : options.defaultValue) ?? key;
  const result = i18n.t(key, { ...options, defaultValue: fallback });
  return typeof result === 'string' ? result : fallback;
}

/** The base code of the current language ("en" when none). */
export function currentLanguage(): string {
  return baseCode(i18n.language);
}

/** The date and number locale of the current language. */
export function currentLocale(): string {
  return localeFor(currentLanguage());
}

// ---------------------------------------------------------------------------------------------
// Phrase tables: English sentence → translation. They are large, so only the current
// language's table is loaded, before the first render (see `i18nReady`).

export type PhraseTable = Readonly<Record<string, string>>;

// Each language's table is every feature's `phrases/<code>.json` merged into one module at build
// time (see build/nuvo-plugins.ts), so a feature adds its phrases without touching a shared file.
const PHRASE_LOADERS: Record<Exclude<LanguageCode, 'en'>, () => Promise<{ default: PhraseTable }>> = {
  es: () => import('virtual:nuvo-phrases/es'),
  fr: () => import('virtual:nuvo-phrases/fr'),
  zh: () => import('virtual:nuvo-phrases/zh'),
};

const phraseTables = new Map<string, PhraseTable>();

/** Loads a language's phrase table once; a table that fails to load leaves English text. */
export async function loadPhraseTable(language: string): Promise<void> {
  const code = baseCode(language);
  if (code === 'en' || phraseTables.has(code) || !(code in PHRASE_LOADERS)) return;
  try {
    const module = await PHRASE_LOADERS[code as keyof typeof PHRASE_LOADERS]();
    phraseTables.set(code, module.default);
  } catch {
    // Text stays English; better than no page.
  }
}

/** Resolves once the starting language's phrases are in place (never rejects). */
export const i18nReady: Promise<void> = loadPhraseTable(i18n.language);

export type PhraseValues = Readonly<Record<string, string | number>>;

/**
 * The phrase lookup, and the one to use in new code: the translation of an English sentence (or
 * the sentence itself), with each `{name}` filled from `values`. Placeholders stay in the
 * sentence so each language may place them where its grammar wants them.
 */
export function translate(text: string, values?: PhraseValues): string {
  if (typeof text !== 'string') return text;
  const translated = lookup(text);
  if (!values) return translated;
  return translated.replace(/\{(\w+)\}/g, (whole, name: string) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}

function lookup(text: string): string {
  const code = baseCode(i18n.language);
  if (code === 'en') return text;
  const table = phraseTables.get(code);
  if (!table || !Object.hasOwn(table, text)) return text;
  const translated = table[text];
  return typeof translated === 'string' && translated !== '' ? translated : text;
}

/**
 * Marks an English sentence kept in a table (labels, tab names, titles) for the phrase report;
 * it is translated where it is shown, with `translate`.
 */
export function phrase(text: string): string {
  return text;
}

/** Switches the language for this page (phrases first, so no render mixes two languages). */
export async function changeLanguage(code: LanguageCode): Promise<void> {
  await loadPhraseTable(code);
  if (baseCode(i18n.language) !== code) await i18n.changeLanguage(code);
}

/**
 * The service's suggestion (the clinician's setting on another device) applies only when this
 * device has no choice of its own stored; it stores nothing, so the suggestion never sticks
 * here by itself.
 */
export async function applySuggestedLanguage(code: unknown): Promise<boolean> {
  if (!isLanguageCode(code) || storedLanguage() !== null) return false;
  if (currentLanguage() === code) return false;
  await changeLanguage(code);
  return true;
}
