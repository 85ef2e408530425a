import { afterEach, describe, expect, it, vi } from 'vitest';
import { en } from './keys/en';
import { es } from './keys/es';
import { fr } from './keys/fr';
import { zh } from './keys/zh';

/** A fresh copy of the module, started with what the device has stored. */
async function startWith(stored: string | null) {
  vi.resetModules();
  localStorage.clear();
  if (stored !== null) localStorage.setItem('nuvo_locale', stored);
  const i18n = await import('.');
  await i18n.i18nReady;
  return i18n;
}

afterEach(() => localStorage.clear());

describe('start-up language', () => {
  it.each([
    [null, 'en', 'en-US'],
    ['de', 'en', 'en-US'],
    ['es', 'es', 'es-ES'],
    ['zh', 'zh', 'zh-CN'],
    ['fr', 'fr', 'fr-FR'],
  ])('stored %s starts in %s (%s)', async (stored, language, locale) => {
    const i18n = await startWith(stored);
    expect(i18n.currentLanguage()).toBe(language);
    expect(i18n.currentLocale()).toBe(locale);
    expect(i18n.i18n.options.defaultNS).toBe('common');
  });
});

describe('dates written with luxon patterns', () => {
  it.each([
    [null, 'December'],
    ['es', 'diciembre'],
    ['fr', 'décembre'],
    ['zh', '十二月'],
  ])('stored %s names the month "%s", and follow a change of language', async (stored, month) => {
    const i18n = await startWith(stored);
    const { DateTime } = await import('luxon');
    expect(DateTime.fromISO('2026-12-11').toFormat('LLLL')).toBe(month);
    await i18n.changeLanguage(stored === 'fr' ? 'es' : 'fr');
    expect(DateTime.fromISO('2026-12-11').toFormat('LLLL')).toBe(stored === 'fr' ? 'diciembre' : 'décembre');
  });
});

describe('lookups', () => {
  it('t: current language, then English, then the default; placeholders unescaped', async () => {
    const i18n = await startWith('fr');
    expect(i18n.t('actions.save')).toBe('Enregistrer');
    expect(i18n.t('settings.reload_warning', undefined, { language: '<Español>' })).toBe(
      "Nuvo va se recharger pour s'afficher en <Español>.",
    );
    i18n.i18n.addResource('en', 'common', 'nav.english_only', 'Only English');
    expect(i18n.t('nav.english_only')).toBe('Only English');
    expect(i18n.t('nav.nowhere', 'Fallback')).toBe('Fallback');
    expect(i18n.t('nav.nowhere', { defaultValue: 'Option fallback' })).toBe('Option fallback');
    expect(i18n.t('nav.nowhere')).toBe('nav.nowhere');
  });

  it('translate: the phrase table, else the English sentence unchanged', async () => {
    const i18n = await startWith('fr');
    expect(i18n.translate('Sign in')).toBe('Se connecter');
    expect(i18n.translate('A sentence nobody translated.')).toBe('A sentence nobody translated.');
    // Inherited object names are not phrases.
    expect(i18n.translate('constructor')).toBe('constructor');
    expect(i18n.translate(42 as unknown as string)).toBe(42);
    const english = await startWith(null);
    expect(english.translate('Sign in')).toBe('Sign in');
  });
});

describe('applySuggestedLanguage', () => {
  it('a stored choice wins over the service', async () => {
    const i18n = await startWith('es');
    expect(await i18n.applySuggestedLanguage('fr')).toBe(false);
    expect(i18n.currentLanguage()).toBe('es');
  });

  it('without a stored choice it switches at once and stores nothing', async () => {
    const i18n = await startWith(null);
    expect(await i18n.applySuggestedLanguage('fr')).toBe(true);
    expect(i18n.currentLanguage()).toBe('fr');
    expect(i18n.translate('Sign in')).toBe('Se connecter');
    expect(localStorage.getItem('nuvo_locale')).toBeNull();
    expect(await i18n.applySuggestedLanguage('de')).toBe(false);
    expect(i18n.currentLanguage()).toBe('fr');
  });
});

describe('keyed tables', () => {
  it('every language has every English key, with the same placeholders', () => {
    const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort();
    for (const table of [es, fr, zh]) {
      for (const [section, keys] of Object.entries(en)) {
        const translated = (table as unknown as Record<string, Record<string, string>>)[section] ?? {};
        for (const [key, english] of Object.entries(keys)) {
          expect(translated[key], `${section}.${key}`).toBeTruthy();
          expect(placeholders(translated[key] ?? ''), `${section}.${key}`).toEqual(placeholders(english));
        }
      }
    }
  });

  it('phrase tables keep the placeholders of their English sentence', async () => {
    for (const language of ['es', 'fr', 'zh']) {
      const table = (await import(`./phrases/${language}.json`)).default as Record<string, string>;
      for (const [english, translated] of Object.entries(table)) {
        const marks = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
        expect(marks(translated), `${language}: ${english}`).toEqual(marks(english));
      }
    }
  });
});
