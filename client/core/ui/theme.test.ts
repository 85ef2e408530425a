import { afterEach, describe, expect, it } from 'vitest';
import { colorSchemeManager, storedLook, THEME_CHOSEN_KEY, THEME_STORAGE_KEY } from './theme';

describe('the look kept on this device', () => {
  afterEach(() => localStorage.clear());

  it.each([
    ['nothing stored', null, null, 'light', 'light'],
    ['a look left by an older version, never chosen here', 'dark', null, 'light', 'light'],
    ['dark, chosen here', 'dark', '1', 'dark', 'dark'],
    ['follow the system, chosen here', 'auto', '1', 'auto', 'auto'],
    ['pink, chosen here', 'pink', '1', 'pink', 'light'],
    ['an unknown value', 'sepia', '1', 'light', 'light'],
  ])('%s', (_, value, chosen, look, scheme) => {
    if (value !== null) localStorage.setItem(THEME_STORAGE_KEY, value);
    if (chosen !== null) localStorage.setItem(THEME_CHOSEN_KEY, chosen);
    expect(storedLook()).toBe(look);
    expect(colorSchemeManager.get('light')).toBe(scheme);
  });

  it('keeps pink when the UI kit reports its light scheme, and takes any other choice', () => {
    localStorage.setItem(THEME_STORAGE_KEY, 'pink');
    localStorage.setItem(THEME_CHOSEN_KEY, '1');
    colorSchemeManager.set('light');
    expect(storedLook()).toBe('pink');
    colorSchemeManager.set('dark');
    expect(storedLook()).toBe('dark');
  });
});
