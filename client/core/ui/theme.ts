import { createTheme, localStorageColorSchemeManager, type MantineColorsTuple } from '@mantine/core';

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

/** The look until the clinician picks one in Settings; index.html declares the same. */
export const COLOR_SCHEME = 'dark' as const;

/** Where the chosen look is kept on this device: "light", "dark" or "auto" (follow the system). */
export const THEME_STORAGE_KEY = 'theme';
/** Marks that the look was chosen in Settings rather than inherited. */
export const THEME_CHOSEN_KEY = 'nuvo_theme_default_light_v1';

export const colorSchemeManager = localStorageColorSchemeManager({ key: THEME_STORAGE_KEY });
