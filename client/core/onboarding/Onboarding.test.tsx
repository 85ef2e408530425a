import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../testing/fakeService';
import { renderInSessions } from '../testing/render';
import { sessionScript, THERAPISTS } from '../testing/session';
import { AssociateWelcome } from './AssociateWelcome';
import { TraineeWelcome } from './TraineeWelcome';

withCleanPlatform();

const TESS = { ...THERAPISTS.trainee, first_name: 'Tess', onboarded_at: null, onboarding_step: 0, created_at: new Date().toISOString() };
const location = () => screen.getByTestId('location').textContent;

describe('trainee setup', () => {
  it('creates the first case once, even when the step save fails and is retried', async () => {
    const service = installFakeService({
      ...sessionScript(TESS),
      'GET /onboarding/state': json({ step: 5, skipped_steps: [2], completed: false, data: {} }),
      'POST /patients': json({ id: 41, display_name: 'New client' }),
      'PUT /onboarding/step/5': [json({ error: 'The service is busy.' }, 503), json({ step: 5, completed: false })],
      'POST /onboarding/complete': json({ completed: true }),
    });
    renderInSessions(<TraineeWelcome />, '/t/welcome');
    // Saved through step 5 without finishing: step 5 again.
    fireEvent.click(await screen.findByRole('button', { name: /Add a real case/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Add case and finish' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('The service is busy.');
    fireEvent.click(screen.getByRole('button', { name: 'Add case and finish' }));
    await waitFor(() => expect(location()).toBe('/t/workspace?first=1&patient=41'));
    expect(service.callsTo('POST', '/patients')).toHaveLength(1);
    expect(service.callsTo('POST', '/patients')[0]?.body).toMatchObject({
      display_name: 'New client',
      client_type: 'individual',
      email: null,
    });
    expect(service.callsTo('PUT', '/onboarding/step/5').map((c) => c.body)).toEqual([
      { created_patient_id: 41 },
      { created_patient_id: 41 },
    ]);
    expect(service.callsTo('GET', '/auth/me').length).toBeGreaterThanOrEqual(2);
  });

  it('sends the profile text without waiting, then saves step 2', async () => {
    const service = installFakeService({
      ...sessionScript(TESS),
      'GET /onboarding/state': json({ step: 1, completed: false, data: {} }),
      'POST /onboarding/soul': () => new Promise(() => {}),
      'PUT /onboarding/step/2': json({ step: 2, completed: false, data: {} }),
    });
    renderInSessions(<TraineeWelcome />, '/t/welcome');
    expect(await screen.findByText('Introduce yourself to Nuvo')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('checkbox', { name: 'Reflective' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Anything else you want Nuvo to know about you?' }), {
      target: { value: 'Evenings only' },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(await screen.findByText('Tell us about your training')).toBeInTheDocument();
    expect(service.callsTo('POST', '/onboarding/soul')[0]?.body).toEqual({
      response: 'Step 1: Tone\nReflective\n\n---\n\nStep 2: Anything else you want Nuvo to know about you?\nEvenings only',
    });
    expect(service.callsTo('PUT', '/onboarding/step/2')[0]?.body).toEqual({});
  });

  it('leaves for the home when setup is already complete', async () => {
    installFakeService({ ...sessionScript(TESS), 'GET /onboarding/state': json({ step: 5, completed: true }) });
    renderInSessions(<TraineeWelcome />, '/t/welcome');
    await waitFor(() => expect(location()).toBe('/t/dashboard'));
  });

  it('needs the acknowledgement before step 1 moves on', async () => {
    const service = installFakeService({
      ...sessionScript(TESS),
      'GET /onboarding/state': json({ step: 0, completed: false, data: {} }),
      'PUT /onboarding/step/1': json({ step: 1, completed: false, data: {} }),
    });
    renderInSessions(<TraineeWelcome />, '/t/welcome');
    const next = await screen.findByRole('button', { name: 'Next' });
    expect(next).toBeDisabled();
    expect(screen.queryByText(/Welcome back/)).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole('checkbox', { name: /I understand Nuvo/ }));
    fireEvent.click(next);
    expect(await screen.findByText('Introduce yourself to Nuvo')).toBeInTheDocument();
    expect(service.callsTo('PUT', '/onboarding/step/1')[0]?.body).toEqual({ acknowledged: true });
  });
});

describe('associate setup', () => {
  it('moves on after a refused save and finishes into the home', async () => {
    const record = { ...THERAPISTS.newAssociate, first_name: 'Nia' };
    const service = installFakeService({
      ...sessionScript(record),
      'GET /onboarding/associate/state': json({ step: 3, completed: false, data: { practice_setting: 'Group practice' } }),
      'PUT /onboarding/associate/step/3': json({ error: 'Could not save this step.' }, 500),
      'PUT /onboarding/associate/step/4': json({ step: 4 }),
      'POST /onboarding/associate/complete': json({ completed: true }),
    });
    renderInSessions(<AssociateWelcome />, '/a/welcome');
    expect(await screen.findByRole('heading', { name: 'Licensure and supervision' })).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText('Supervisor name'), { target: { value: 'Dr. Bell' } });
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(await screen.findByRole('heading', { name: 'Dashboard priorities' })).toBeInTheDocument();
    expect(screen.getByRole('alert')).toHaveTextContent('Could not save this step.');
    fireEvent.click(screen.getByRole('checkbox', { name: 'Outcomes' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    expect(await screen.findByText('Your dashboard is ready.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Open dashboard' }));
    await waitFor(() => expect(location()).toBe('/a/dashboard'));
    const finished = service.callsTo('POST', '/onboarding/associate/complete')[0]?.body;
    expect(finished).toMatchObject({ practice_setting: 'Group practice', supervisor_name: 'Dr. Bell', dashboard_focus: ['Outcomes'] });
  });
});
