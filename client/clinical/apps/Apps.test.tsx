import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import Apps from './Apps';
import { APPS, type AppEntry, launchOf } from './catalogue';

const SIGNED_IN = sessionScript({ id: 1, email: 'lena@example.org', credential_type: 'licensed' });
const CASELOAD = [
  { id: 7, display_name: 'Maya Brooks', client_id: 'CLT-007', case_type: 'individual' },
  { id: 8, display_name: '', first_name: 'Quinn', last_name: 'Archer', client_id: 'CLT-008' },
];

withCleanPlatform();

const app = (id: string) => APPS.find((entry) => entry.id === id) as AppEntry;

describe('the launch the catalogue builds', () => {
  it.each([
    ['canvas', null, false, '/apps/canvas'],
    ['canvas', 7, false, '/patients/7/canvas'],
    ['canvas', 7, true, '/m/clients/7/canvas'],
    ['genogram', null, true, '/m/apps/genogram'],
    ['ecomap', 3, false, '/patients/3/ecomap'],
    ['safety-plan', 7, false, '/patients/7/safety-plan'],
    ['safety-plan', null, false, null],
  ])('%s for client %s (phone %s) opens %s', (id, clientId, phone, to) => {
    const launch = launchOf(app(id), clientId === null ? null : { id: clientId, name: 'Maya' }, phone);
    expect(launch.to).toBe(to);
  });
});

describe('the catalogue page', () => {
  it('keeps a client-only app closed until a client is chosen, then opens it for that client', async () => {
    installFakeService({ ...SIGNED_IN, 'GET /patients': json(CASELOAD) });
    renderInSessions(<Apps />, '/apps');
    fireEvent.click(await screen.findByRole('button', { name: 'Safety Plan' }));
    expect(screen.getByText('Choose a client to continue.')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Choose client' })).toBeDisabled();
    fireEvent.click(await screen.findByText('Maya Brooks'));
    fireEvent.click(screen.getByRole('button', { name: 'Open Safety Plan' }));
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent('/patients/7/safety-plan'));
  });

  it('names a client without a display name by first and last name, and finds them by chart code', async () => {
    installFakeService({ ...SIGNED_IN, 'GET /patients': json(CASELOAD) });
    renderInSessions(<Apps />, '/apps');
    expect(await screen.findByText('Quinn Archer')).toBeInTheDocument();
    fireEvent.change(screen.getByRole('textbox', { name: 'Search clients' }), { target: { value: 'clt-007' } });
    expect(screen.queryByText('Quinn Archer')).not.toBeInTheDocument();
    fireEvent.change(screen.getByRole('textbox', { name: 'Search clients' }), { target: { value: 'nobody' } });
    expect(screen.getByText('No matching clients')).toBeInTheDocument();
  });

  it.each([
    ['an empty caseload', json([]), 'No clients yet'],
    ['a refusal', json({ error: 'The service is resting.' }, 503), 'The service is resting.'],
  ])('with %s still opens tools standalone', async (_case, answer, text) => {
    installFakeService({ ...SIGNED_IN, 'GET /patients': answer });
    renderInSessions(<Apps />, '/apps');
    expect(await screen.findByText(text)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Open standalone Genogram' }));
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent('/apps/genogram'));
  });
});
