import { apiFetch } from '../api/request';
import { jsonObject } from '../api/errors';
import { applySuggestedLanguage, type LanguageCode } from '../i18n';
import { timeoutSignal } from '../lib/timeout';

/** The page reloads after saving; a hanging service must not hold the reload up for long. */
const PERSIST_TIMEOUT_MS = 4000;

/** The clinician's language lives in their settings on the service too, for their other devices. */
export async function persistClinicianLanguage(code: LanguageCode): Promise<void> {
  const signal = timeoutSignal(PERSIST_TIMEOUT_MS);
  await apiFetch('/settings', {
    method: 'POST',
    body: JSON.stringify({ key: 'ui_locale', value: code }),
    ...(signal ? { signal } : {}),
  });
}

/** Applies the service's choice only where this device has none of its own. */
export async function syncClinicianLanguage(): Promise<void> {
  const response = await apiFetch('/settings');
  if (!response.ok) return;
  const settings = await jsonObject(response);
  await applySuggestedLanguage(settings.ui_locale);
}
