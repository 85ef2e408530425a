import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { json } from '../../../core/testing/fakeService';
import { renderPage } from '../../../core/testing/render';
import { signedInAs } from '../../../core/testing/session';

const PROFILE = json({
  profile: {
    slug: 'lena-ortiz',
    display_name: 'Lena Ortiz',
    headline: 'Anxiety and trauma',
    supervised: false,
    locations: ['Portland, OR'],
    specialties: ['Anxiety'],
    bio: '',
    accepting_clients: true,
    served_states: [],
    accepted_payers: ['Cigna'],
    contact_email: 'front@practice.test',
  },
});

const next = () => fireEvent.click(screen.getByRole('button', { name: 'Next' }));

describe('the public booking page', () => {
  it('replaces the form for a minor with the guardian contact and collects nothing', async () => {
    const service = signedInAs(null, { 'GET /public/profile/lena-ortiz': PROFILE });
    renderPage('/book/lena-ortiz');
    fireEvent.click(await screen.findByRole('radio', { name: 'Under 18' }));
    expect(await screen.findByTestId('guardian-card')).toHaveTextContent('front@practice.test');
    expect(screen.queryByRole('textbox', { name: /Your name/ })).toBeNull();
    expect(service.callsTo('POST', '/public/profile/lena-ortiz/request')).toHaveLength(0);
  });

  it('walks six steps, needs the consent, and shows the service’s sentence for a flood', async () => {
    const service = signedInAs(null, {
      'GET /public/profile/lena-ortiz': PROFILE,
      'POST /public/profile/lena-ortiz/request': json({ error: 'Too many requests from this connection. Please wait an hour and try again, or call the practice.' }, 429),
    });
    renderPage('/book/lena-ortiz');
    fireEvent.click(await screen.findByRole('button', { name: 'Next' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Enter your name.');
    fireEvent.change(screen.getByRole('textbox', { name: /Your name/ }), { target: { value: 'Morgan Lee' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Email' }), { target: { value: 'morgan@example.test' } });
    next();
    fireEvent.change(await screen.findByRole('textbox', { name: /what would you like help with/ }), { target: { value: 'Panic at work' } });
    next();
    next();
    next();
    next();
    fireEvent.click(await screen.findByRole('button', { name: 'Send request' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('agree to the screening consent');
    fireEvent.click(screen.getByRole('checkbox', { name: /screened with AI assistance/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Send request' }));
    await waitFor(() => expect(screen.getByRole('alert')).toHaveTextContent('Too many requests from this connection.'));
    expect(service.callsTo('POST', '/public/profile/lena-ortiz/request')[0]?.body).toMatchObject({
      name: 'Morgan Lee',
      reason_text: 'Panic at work',
      message: 'Panic at work',
      prospect_age_band: 'adult',
      ai_consent: true,
      company: '',
    });
  });

  it('says a link that is not live is not available', async () => {
    signedInAs(null, { 'GET /public/profile/nobody': json({ error: 'nope' }, 404) });
    renderPage('/book/nobody');
    expect(await screen.findByText('This booking link is not available.')).toBeVisible();
  });
});
