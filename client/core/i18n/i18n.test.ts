import { describe, expect, it } from 'vitest';
import { i18n, t, translate } from '.';

describe('i18n', () => {
  it('starts in English with the common namespace ready', () => {
    expect(i18n.isInitialized).toBe(true);
    expect(i18n.language).toBe('en');
    expect(i18n.options.defaultNS).toBe('common');
  });

  it('returns English phrases unchanged and missing keys as the key', () => {
    expect(translate('Sign-in arrives in a coming version.')).toBe('Sign-in arrives in a coming version.');
    expect(t('nav.missing')).toBe('nav.missing');
  });
});
