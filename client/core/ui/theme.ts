import { createTheme, mergeThemeOverrides, type MantineColorSchemeManager, type MantineColorsTuple } from '@mantine/core';
import { useSyncExternalStore } from 'react';
import { readStorage, removeStorage, writeStorage } from '../lib/storage';

export const BRAND_COLOR = '#6047EE';
/** Also the installable-app background in manifest.json. */
export const APP_BACKGROUND = '#0d1117';

const nuvo: MantineColorsTuple = [
  '#f0edfe',
  '#ddd8fc',
  '#bbb0f8',
  '#9785f5',
  '#7b63f1',
  '#6a52ef',
  '#6047ee',
  '#4f37d4',
  '#452fbe',
  '#3825a7',
];

// The dark scale carries the app background at index 7, where the UI kit
// reads the body colour in dark mode, with surfaces and borders around it.
const dark: MantineColorsTuple = [
  '#e6edf3',
  '#c9d1d9',
  '#9ba5b0',
  '#7d8590',
  '#30363d',
  '#262c36',
  '#161b22',
  APP_BACKGROUND,
  '#090c10',
  '#010409',
];

export const theme = createTheme({
  primaryColor: 'nuvo',
  primaryShade: 6,
  colors: { nuvo, dark },
  defaultRadius: 'md',
  cursorType: 'pointer',
  headings: { fontWeight: '700' },
});

/** The pink look: the light page with pink in place of the brand colour. */
export const pinkTheme = mergeThemeOverrides(theme, createTheme({ primaryColor: 'pink' }));

/** The look until the clinician picks one in Settings; index.html declares the same. */
export const COLOR_SCHEME = 'light' as const;

/** Where the chosen look is kept on this device: "light", "dark", "auto" (follow the system) or "pink". */
export const THEME_STORAGE_KEY = 'theme';
/** Marks that the look was chosen in Settings rather than inherited. */
export const THEME_CHOSEN_KEY = 'nuvo_theme_default_light_v1';

export type Look = 'light' | 'dark' | 'auto' | 'pink';
const LOOKS: readonly Look[] = ['light', 'dark', 'auto', 'pink'];
const LOOK_CHANGED = 'nuvo-look-changed';

/**
 * The look kept on this device. A value nobody chose here (left by an older version, whose
 * default was dark) gives way to the light default.
 */
export function storedLook(): Look {
  const value = readStorage(THEME_STORAGE_KEY);
  if (readStorage(THEME_CHOSEN_KEY) !== '1') return COLOR_SCHEME;
  return LOOKS.includes(value as Look) ? (value as Look) : COLOR_SCHEME;
}

/** Keeps the clinician's choice; the UI kit is told the matching light or dark scheme separately. */
export function storeLook(look: Look) {
  writeStorage(THEME_STORAGE_KEY, look);
  writeStorage(THEME_CHOSEN_KEY, '1');
  window.dispatchEvent(new Event(LOOK_CHANGED));
}

function subscribeLook(onChange: () => void) {
  const onStorage = (event: StorageEvent) => {
    if (event.key === THEME_STORAGE_KEY || event.key === THEME_CHOSEN_KEY || event.key === null) onChange();
  };
  window.addEventListener(LOOK_CHANGED, onChange);
  window.addEventListener('storage', onStorage);
  return () => {
    window.removeEventListener(LOOK_CHANGED, onChange);
    window.removeEventListener('storage', onStorage);
  };
}

/** The chosen look, following changes made here or in another window of the app. */
export function useLook(): Look {
  return useSyncExternalStore(subscribeLook, storedLook, () => COLOR_SCHEME);
}

/**
 * The UI kit knows only light, dark and auto; pink is drawn on the light scheme, so the kit's
 * "light" must not overwrite a stored "pink".
 */
export const colorSchemeManager: MantineColorSchemeManager = (() => {
  let unsubscribe: (() => void) | undefined;
  return {
    get: (fallback) => {
      if (typeof window === 'undefined') return fallback;
      const look = storedLook();
      return look === 'pink' ? 'light' : look;
    },
    set: (value) => {
      if (value === 'light' && storedLook() === 'pink') return;
      storeLook(value);
    },
    subscribe: (onUpdate) => {
      unsubscribe = subscribeLook(() => {
        const look = storedLook();
        onUpdate(look === 'pink' ? 'light' : look);
      });
    },
    unsubscribe: () => {
      unsubscribe?.();
      unsubscribe = undefined;
    },
    clear: () => removeStorage(THEME_STORAGE_KEY),
  };
})();
