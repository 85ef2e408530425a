import { useNavigate } from 'react-router';
import { jsonObject } from '../../../core/api';
import { useClientAuth } from '../../../core/auth/ClientAuthProvider';
import { postPublic, refusalText, throttledText } from '../../../core/auth/signIn';
import { asAccountRecord, type ClientRecord } from '../../../core/auth/types';
import { translate } from '../../../core/i18n';

export type Outcome = { ok: true } | { ok: false; error: string; status: number };

/**
 * Sends a sign-in call of the portal and, when it answers a session, signs the client in and
 * opens the portal home. A refusal is the service's sentence, else the page's own.
 */
export function useClientSignIn(): (path: string, body: Record<string, unknown>, fallback: string) => Promise<Outcome> {
  const { login } = useClientAuth();
  const navigate = useNavigate();
  return async (path, body, fallback) => {
    let response: Response;
    try {
      response = await postPublic(path, body);
    } catch {
      return { ok: false, error: translate(fallback), status: 0 };
    }
    const answer = await jsonObject(response);
    const client = asAccountRecord<ClientRecord>(answer.client);
    if (!response.ok || !client) {
      return { ok: false, status: response.status, error: throttledText(response) ?? refusalText(answer, translate(fallback)) };
    }
    login(
      typeof answer.token === 'string' ? answer.token : null,
      client,
      typeof answer.refresh_token === 'string' ? answer.refresh_token : null,
    );
    void navigate('/client/home', { replace: true });
    return { ok: true };
  };
}
