/** The interface languages, in the order the picker shows them. */
export const LANGUAGES = [
  { code: 'en', label: 'English', locale: 'en-US' },
  { code: 'es', label: 'Español', locale: 'es-ES' },
  { code: 'zh', label: '中文', locale: 'zh-CN' },
  { code: 'fr', label: 'Français', locale: 'fr-FR' },
] as const;

export type LanguageCode = (typeof LANGUAGES)[number]['code'];

export const DEFAULT_LANGUAGE: LanguageCode = 'en';

/** Where the user's own choice is kept; it wins over anything the service suggests. */
export const LOCALE_STORAGE_KEY = 'nuvo_locale';

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === 'string' && LANGUAGES.some((language) => language.code === value);
}

/** "es-MX" → "es"; anything unreadable → "en". */
export function baseCode(language: unknown): string {
  if (typeof language !== 'string' || language === '') return DEFAULT_LANGUAGE;
  return language.split('-')[0]?.toLowerCase() || DEFAULT_LANGUAGE;
}

/** The date and number locale of a language; unknown languages format as US English. */
export function localeFor(language: unknown): string {
  const code = baseCode(language);
  return LANGUAGES.find((entry) => entry.code === code)?.locale ?? 'en-US';
}
