import { apiBase, jsonObject } from '../../../core/api';
import { postPublic, refusalText } from '../../../core/auth/signIn';
import { translate } from '../../../core/i18n';

export interface PublicProfile {
  slug: string;
  display_name: string;
  headline: string;
  supervised: boolean;
  locations: string[];
  specialties: string[];
  bio: string;
  accepting_clients: boolean;
  served_states: string[];
  accepted_payers: string[];
  contact_email: string;
}

/** A call of the public pages: no session, no refresh, no sign-in page on a refusal. */
export async function getPublic<T>(path: string, fallback: string, signal?: AbortSignal): Promise<T> {
  let response: Response;
  try {
    response = await fetch(apiBase() + path, { signal, credentials: 'omit' });
  } catch (error) {
    if (error instanceof DOMException && error.name === 'AbortError') throw error;
    throw new Error(translate(fallback), { cause: error });
  }
  const body = await jsonObject(response);
  if (!response.ok) throw new Error(refusalText(body, translate(fallback)));
  return body as T;
}

export async function sendPublic<T>(path: string, body: Record<string, unknown>, fallback: string): Promise<T> {
  let response: Response;
  try {
    response = await postPublic(path, body);
  } catch (error) {
    throw new Error(translate(fallback), { cause: error });
  }
  const answer = await jsonObject(response);
  if (!response.ok) throw new Error(refusalText(answer, translate(fallback)));
  return answer as T;
}
