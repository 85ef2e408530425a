import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../testing/fakeService';
import { renderPage } from '../../testing/render';
import { sessionScript } from '../../testing/session';
import { throttledText } from '../signIn';

const signedOut = { ...sessionScript(null), 'GET /auth/oauth/config': json({ google: { enabled: false }, apple: { enabled: false } }) };

function tooMany(body: unknown, retryAfter?: string): Response {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  if (retryAfter !== undefined) headers['Retry-After'] = retryAfter;
  return new Response(JSON.stringify(body), { status: 429, headers });
}

withCleanPlatform();

// Every realm's password sign-in: the clinician and staff doors (desktop and phone layouts), the portal
// and the administrator's.
const DOORS: [string, string][] = [
  ['/login', 'POST /auth/login'],
  ['/staff/login', 'POST /auth/login'],
  ['/m/login', 'POST /auth/login'],
  ['/client/login', 'POST /client-auth/login'],
  ['/admin/login', 'POST /auth/admin-login'],
];

describe('a refused sign-in in every realm', () => {
  it.each(
    DOORS.flatMap(([path, call]) => [
      [
        path,
        call,
        'Too many attempts. Wait 2 minutes and try again.',
        () => tooMany({ error: 'Too many attempts. Wait 2 minutes and try again.' }, '120'),
      ],
      [path, call, 'Too many sign-in attempts. Try again in 5 minutes.', () => tooMany({}, '300')],
      [path, call, 'Invalid email or password.', () => json({ error: 'Invalid email or password.' }, 401)],
    ]),
  )('%s (%s) shows "%s" and keeps what was typed', async (path, call, sentence, answer) => {
    const service = installFakeService({ ...signedOut, [call]: answer() });
    renderPage(path);
    const email = await screen.findByRole('textbox', { name: 'Email' });
    const password = screen.getByLabelText(/^Password/);
    fireEvent.change(email, { target: { value: 'lena@example.org' } });
    fireEvent.change(password, { target: { value: 'secret words' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(sentence);
    expect(service.callsTo(call.split(' ')[0] as string, call.split(' ')[1] as string)).toHaveLength(1);
    expect(screen.getByRole('textbox', { name: 'Email' })).toHaveValue('lena@example.org');
    expect(screen.getByLabelText(/^Password/)).toHaveValue('secret words');
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeEnabled();
  });

  it('a throttled two-step code keeps the code and says so', async () => {
    installFakeService({
      ...signedOut,
      'POST /auth/login': json({ requires_mfa: true, mfa_token: 'mfa-1' }),
      'POST /auth/mfa/login-verify': tooMany({}, '45'),
    });
    renderPage('/login');
    fireEvent.change(await screen.findByRole('textbox', { name: 'Email' }), { target: { value: 'lena@example.org' } });
    fireEvent.change(screen.getByLabelText(/^Password/), { target: { value: 'secret words' } });
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    fireEvent.change(await screen.findByRole('textbox', { name: /^Code/ }), { target: { value: '123456' } });
    fireEvent.click(screen.getByRole('button', { name: 'Verify' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Too many sign-in attempts. Try again in a minute.');
    expect(screen.getByRole('textbox', { name: /^Code/ })).toHaveValue('123456');
  });
});

describe('the wait a throttled sign-in names', () => {
  const now = Date.parse('2026-03-05T10:00:00Z');
  it.each<[number, string | undefined, string | null]>([
    [429, '1', 'Too many sign-in attempts. Try again in a minute.'],
    [429, '61', 'Too many sign-in attempts. Try again in 2 minutes.'],
    [429, 'Thu, 05 Mar 2026 10:10:00 GMT', 'Too many sign-in attempts. Try again in 10 minutes.'],
    [429, 'soon', 'Too many sign-in attempts. Try again later.'],
    [429, undefined, 'Too many sign-in attempts. Try again later.'],
    [429, '0', 'Too many sign-in attempts. Try again later.'],
    [401, '60', null],
  ])('status %i with Retry-After %j', (status, header, text) => {
    const response = new Response(null, { status, headers: header === undefined ? {} : { 'Retry-After': header } });
    expect(throttledText(response, now)).toBe(text);
  });
});
