import { apiBase, errorMessage } from '../../core/api';
import { translate } from '../../core/i18n';
import type { ScreenResult } from './types';

/**
 * The danger screen is answered signed out: no credentials travel, nothing is cached, and the
 * answers exist only in this request.
 */
export async function submitDangerScreen(answers: (0 | 1 | null)[], openText?: string): Promise<ScreenResult> {
  let response: Response;
  try {
    response = await fetch(`${apiBase()}/public/lethality-screen`, {
      method: 'POST',
      credentials: 'omit',
      cache: 'no-store',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(openText ? { answers, openText } : { answers }),
    });
  } catch {
    throw new Error(translate('Submit failed'));
  }
  if (!response.ok) throw new Error(await errorMessage(response, translate('Submit failed')));
  return (await response.json()) as ScreenResult;
}
