import { act, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { empty, enterDesktopHost, installFakeService, json, resetPlatform } from '../testing/fakeService';
import { readAccessToken, writeAccessToken } from '../api/tokens';
import { renderInSessions } from '../testing/render';
import { type AdminAuthContextValue, useAdminAuth } from './AdminAuthProvider';
import { type ClientAuthContextValue, useClientAuth } from './ClientAuthProvider';

let admin: AdminAuthContextValue;
let client: ClientAuthContextValue;
function Probe() {
  admin = useAdminAuth();
  client = useClientAuth();
  const show = (loading: boolean, record: { email: string } | null) => (loading ? 'loading' : (record?.email ?? 'nobody'));
  return (
    <p data-testid="who">
      {show(admin.isLoading, admin.admin)} / {show(client.isLoading, client.client)}
    </p>
  );
}

const settled = () => waitFor(() => expect(screen.getByTestId('who')).not.toHaveTextContent('loading'));
const clinicianAbsent = { 'GET /auth/me': empty(401), 'POST /auth/refresh': empty(401) };

beforeEach(resetPlatform);
afterEach(resetPlatform);

describe('administrator and client sessions', () => {
  it('ask once each; the client realm refreshes on a 401 and the administrator realm does not', async () => {
    const service = installFakeService({
      ...clinicianAbsent,
      'GET /auth/admin-me': empty(401),
      'POST /auth/admin-refresh': json({}),
      'GET /client-auth/me': [empty(401), json({ id: 3, email: 'casey@example.org' })],
      'POST /client-auth/refresh': json({ ok: true }),
    });
    renderInSessions(<Probe />);
    await settled();
    expect(screen.getByTestId('who')).toHaveTextContent('nobody / casey@example.org');
    expect(service.callsTo('POST', '/auth/admin-refresh')).toHaveLength(0);
    expect(service.callsTo('GET', '/client-auth/me').every((c) => c.credentials === 'include')).toBe(true);
  });

  it('in the desktop host they keep their tokens and send them, so their calls work there', async () => {
    const keyring = enterDesktopHost();
    writeAccessToken('admin', 'admin-t');
    const service = installFakeService({
      ...clinicianAbsent,
      'GET /auth/admin-me': json({ id: 1, email: 'ada@example.org' }),
      'GET /client-auth/me': empty(401),
      'POST /client-auth/refresh': empty(401),
      'POST /client-auth/logout': json({ ok: true }),
    });
    renderInSessions(<Probe />);
    await settled();
    const adminMe = service.callsTo('GET', '/auth/admin-me')[0];
    expect(adminMe?.headers.get('Authorization')).toBe('Bearer admin-t');
    expect(adminMe?.credentials).toBe('omit');
    act(() => client.login('client-t', { id: 3, email: 'casey@example.org' }, 'client-r'));
    expect(readAccessToken('client')).toBe('client-t');
    await waitFor(() => expect(keyring.tokens.get('client')).toBe('client-r'));
    expect(localStorage.length).toBe(0);
  });

  it('client sign-out removes the tokens, the active chart and every unsent message draft', async () => {
    for (const [key, value] of [
      ['nuvo_client_token', 't'],
      ['nuvo_client_refresh', 'r'],
      ['nuvo_active_chart', '42'],
      ['nuvo_client_message_draft', 'a'],
      ['nuvo_client_message_draft:thread-9', 'b'],
      ['nuvo_token', 'clinician-stays'],
    ]) {
      localStorage.setItem(key as string, value as string);
    }
    const service = installFakeService({
      ...clinicianAbsent,
      'GET /auth/admin-me': empty(401),
      'GET /client-auth/me': json({ id: 3, email: 'casey@example.org' }),
      'POST /client-auth/logout': json({ ok: true }),
      'POST /auth/admin-logout': json({ ok: true }),
    });
    renderInSessions(<Probe />);
    await settled();
    await act(() => client.logout());
    expect(service.callsTo('POST', '/client-auth/logout')).toHaveLength(1);
    expect(Object.keys(localStorage)).toEqual(['nuvo_token']);
    expect(screen.getByTestId('who')).toHaveTextContent('nobody / nobody');

    localStorage.setItem('nuvo_admin_token', 'a');
    act(() => admin.adminLogin('ignored in a tab', { id: 1, email: 'ada@example.org' }));
    expect(localStorage.getItem('nuvo_admin_token')).toBeNull();
    expect(screen.getByTestId('who')).toHaveTextContent('ada@example.org / nobody');
    await act(() => admin.adminLogout());
    expect(screen.getByTestId('who')).toHaveTextContent('nobody / nobody');
  });
});
