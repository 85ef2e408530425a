import { fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { empty, installFakeService, json, resetPlatform } from '../../testing/fakeService';
import { sessionScript } from '../../testing/session';
import { renderPage } from '../../testing/render';

const signedOut = { ...sessionScript(null) };

beforeEach(resetPlatform);
afterEach(resetPlatform);

const type = (name: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(name), { target: { value } });

async function fillValidTrainee() {
  type(/^First name/, 'Tess');
  type(/^Last name/, 'Nguyen');
  type(/^Email/, 'tess@example.org');
  type(/^Password/, 'long password');
  type(/^Confirm password/, 'long password');
}

describe('create-account page', () => {
  it('asks for the credential type first, with the reference labels', async () => {
    installFakeService(signedOut);
    renderPage('/register');
    expect(await screen.findByText('Trainee / Intern')).toBeInTheDocument();
    expect(screen.getByText('AMFT, ACSW, APCC, licensed associate')).toBeInTheDocument();
    expect(screen.getByText('License verification required')).toBeInTheDocument();
    fireEvent.click(screen.getByText('Associate'));
    expect(screen.getByLabelText(/^License number/)).toBeInTheDocument();
  });

  it.each([
    ['trainee', 'School email'],
    ['wizard', 'License number'],
  ])('with ?tier=%s skips the first step', async (tier, field) => {
    installFakeService(signedOut);
    renderPage(`/register?tier=${tier}`);
    expect(await screen.findByLabelText(new RegExp(`^${field}`))).toBeInTheDocument();
  });

  it('reports the first problem before sending anything', async () => {
    const service = installFakeService(signedOut);
    renderPage('/register?tier=licensed');
    await screen.findByLabelText(/^First name/);
    await fillValidTrainee();
    type(/^Confirm password/, 'other');
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Passwords do not match.');
    expect(service.callsTo('POST', '/auth/register')).toHaveLength(0);
  });

  it('sends the account and shows the check-your-email state with a resend button', async () => {
    const service = installFakeService({
      ...signedOut,
      'POST /auth/register': json({ ok: true }, 201),
      'POST /auth/resend-verification': json({ ok: true }),
    });
    renderPage('/register?tier=trainee');
    await screen.findByLabelText(/^First name/);
    await fillValidTrainee();
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    expect(await screen.findByText('Check your email')).toBeInTheDocument();
    expect(service.callsTo('POST', '/auth/register')[0]?.body).toMatchObject({
      first_name: 'Tess',
      credential_type: 'trainee',
      discipline: 'mft',
      practice_state: 'CA',
      regulatory_board: 'California Board of Behavioral Sciences',
    });
    fireEvent.click(screen.getByRole('button', { name: 'Resend verification email' }));
    expect(await screen.findByText('Verification email sent. Check your inbox.')).toBeInTheDocument();
  });

  it.each<[string, Response, string, boolean]>([
    [
      'a failed email still counts as created',
      json({ code: 'EMAIL_DELIVERY_FAILED' }, 502),
      'Your account was created, but the verification email could not be sent right now.',
      true,
    ],
    [
      'a taken email shows the service error',
      json({ error: 'An account with this email already exists.', code: 'EMAIL_TAKEN' }, 409),
      'An account with this email already exists.',
      false,
    ],
    ['any other refusal shows the fallback', empty(500), 'Registration failed', false],
  ])('%s', async (_name, answer, message, created) => {
    installFakeService({ ...signedOut, 'POST /auth/register': answer });
    renderPage('/register?tier=trainee');
    await screen.findByLabelText(/^First name/);
    await fillValidTrainee();
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    expect(await screen.findByRole('alert')).toHaveTextContent(message);
    await waitFor(() => expect(screen.queryByText('Check your email') !== null).toBe(created));
  });
});
