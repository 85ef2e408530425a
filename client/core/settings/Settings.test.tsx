import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { enterDesktopHost, installFakeService, json, withCleanPlatform } from '../testing/fakeService';
import { getToken } from '../api/request';
import { renderInSessions } from '../testing/render';
import { sessionScript, THERAPISTS } from '../testing/session';
import { Settings } from './Settings';

const LENA = { ...THERAPISTS.licensed, first_name: 'Lena', last_name: 'Ortiz', preferred_timezone: 'America/Chicago' };

withCleanPlatform();
// The list scrolls its active option into view; jsdom draws nothing to scroll.
beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {};
});

function open(
  more: Parameters<typeof installFakeService>[0] = {},
  record: typeof LENA | typeof THERAPISTS.staffNoGroup = LENA,
  path = '/settings',
) {
  const service = installFakeService({ ...sessionScript(record), 'GET /settings': json({}), ...more });
  renderInSessions(<Settings />, path);
  return service;
}

const card = (title: string) => screen.getByRole('heading', { name: title }).closest<HTMLElement>('.mantine-Card-root')!;

describe('settings page', () => {
  it('checks the name before sending, saves it trimmed, and keeps the fields when the service refuses', async () => {
    const service = open({
      'PUT /auth/me': [json({ error: 'The service is busy.' }, 503), json({ therapist: { ...LENA, first_name: 'Lena Maria' } })],
    });
    const first = await screen.findByRole('textbox', { name: /First name/ });
    const profile = card('Profile');
    fireEvent.change(first, { target: { value: '  ' } });
    fireEvent.click(within(profile).getByRole('button', { name: 'Save profile' }));
    expect(await within(profile).findByRole('alert')).toHaveTextContent('First name is required.');
    expect(service.callsTo('PUT', '/auth/me')).toHaveLength(0);

    fireEvent.change(first, { target: { value: ' Lena Maria ' } });
    fireEvent.click(within(profile).getByRole('button', { name: 'Save profile' }));
    expect(await within(profile).findByText('The service is busy.')).toBeInTheDocument();
    expect(first).toHaveValue(' Lena Maria ');
    fireEvent.click(within(profile).getByRole('button', { name: 'Save profile' }));
    expect(await within(profile).findByRole('status')).toHaveTextContent('Profile saved.');
    expect(service.callsTo('PUT', '/auth/me').map((c) => c.body)).toEqual([
      { first_name: 'Lena Maria', last_name: 'Ortiz' },
      { first_name: 'Lena Maria', last_name: 'Ortiz' },
    ]);
  });

  it('changes the password, keeps the desktop session with the fresh token and clears the fields', async () => {
    enterDesktopHost();
    const service = open({
      'PUT /auth/me': [
        json({ error: 'Your current password is not correct.' }, 400),
        json({ therapist: LENA, token: 'fresh-access', refresh_token: 'fresh-refresh' }),
      ],
    });
    await screen.findByRole('heading', { name: 'Password' });
    const password = card('Password');
    const field = (name: string) => within(password).getByLabelText(name);
    fireEvent.change(field('Current password'), { target: { value: 'old secret' } });
    fireEvent.change(field('New password'), { target: { value: 'new secret 1' } });
    fireEvent.change(field('Confirm new password'), { target: { value: 'new secret 2' } });
    fireEvent.click(within(password).getByRole('button', { name: 'Change password' }));
    expect(await within(password).findByRole('alert')).toHaveTextContent('New passwords do not match.');
    expect(service.callsTo('PUT', '/auth/me')).toHaveLength(0);

    fireEvent.change(field('Confirm new password'), { target: { value: 'new secret 1' } });
    fireEvent.click(within(password).getByRole('button', { name: 'Change password' }));
    expect(await within(password).findByRole('alert')).toHaveTextContent('Your current password is not correct.');
    expect(field('New password')).toHaveValue('new secret 1');

    fireEvent.click(within(password).getByRole('button', { name: 'Change password' }));
    expect(await within(password).findByRole('status')).toHaveTextContent('Password changed. Other devices are signed out.');
    expect(field('Current password')).toHaveValue('');
    expect(getToken()).toBe('fresh-access');
    expect(localStorage.getItem('nuvo_token')).toBeNull();
    expect(service.callsTo('PUT', '/auth/me').at(-1)?.body).toEqual({ current_password: 'old secret', new_password: 'new secret 1' });
  });

  it('saves a zone picked from the searchable list, and puts the old one back when saving fails', async () => {
    const service = open({
      'PUT /auth/me': [json({ therapist: { ...LENA, preferred_timezone: 'Asia/Tokyo' } }), new Error('offline')],
    });
    const zone = (await screen.findAllByLabelText('Time zone')).find((element) => element.tagName === 'INPUT')!;
    expect(zone).toHaveValue('Central (CST/CDT)');
    const pick = async (search: string, option: string) => {
      fireEvent.click(zone);
      fireEvent.change(zone, { target: { value: search } });
      fireEvent.click(await screen.findByRole('option', { name: option, hidden: true }));
    };
    await pick('tokyo', 'Tokyo (JST)');
    expect(await within(card('Time zone')).findByRole('status')).toHaveTextContent('Time zone saved.');
    expect(service.callsTo('PUT', '/auth/me')[0]?.body).toEqual({ preferred_timezone: 'Asia/Tokyo' });

    await pick('london', 'London (GMT/BST)');
    expect(await within(card('Time zone')).findByRole('alert')).toHaveTextContent('Failed to save timezone');
    await waitFor(() => expect(zone).toHaveValue('Tokyo (JST)'));
  });

  it('loads the session defaults, saves the chosen ones, refreshes the record and keeps them when refused', async () => {
    const service = open({
      'GET /billing/client-payments/defaults': json({
        defaults: { default_session_duration: 50, default_note_format: 'SOAP', default_appointment_type: null, default_cpt_code: '90839' },
      }),
      'POST /billing/client-payments/defaults': [
        json({ error: 'The service is busy.' }, 503),
        json({
          defaults: { default_session_duration: 60, default_note_format: 'DAP', default_appointment_type: null, default_cpt_code: '90839' },
        }),
      ],
    });
    fireEvent.click(await screen.findByRole('tab', { name: 'Defaults' }));
    await screen.findByRole('heading', { name: 'Session defaults' });
    const defaults = card('Session defaults');
    const input = (label: string) =>
      within(defaults)
        .getAllByLabelText(label)
        .find((element) => element.tagName === 'INPUT')!;
    await waitFor(() => expect(input('Default note format')).toHaveValue('SOAP'));
    // A code this version does not list stays chosen, so saving never clears it behind the clinician's back.
    expect(input('Default service code')).toHaveValue('90839');
    expect(input('Default appointment type')).toHaveValue('No default');
    const pick = async (label: string, option: string) => {
      fireEvent.click(input(label));
      fireEvent.click(await screen.findByRole('option', { name: option, hidden: true }));
    };
    await pick('Default note format', 'DAP');
    await pick('Default session duration', '60 minutes');
    fireEvent.click(within(defaults).getByRole('button', { name: 'Save defaults' }));
    expect(await within(defaults).findByRole('alert')).toHaveTextContent('The service is busy.');
    expect(input('Default note format')).toHaveValue('DAP');

    const before = service.callsTo('GET', '/auth/me').length;
    fireEvent.click(within(defaults).getByRole('button', { name: 'Save defaults' }));
    expect(await within(defaults).findByRole('status')).toHaveTextContent(
      'Saved. New appointments, notes, and invoices will start from these.',
    );
    expect(service.callsTo('POST', '/billing/client-payments/defaults').at(-1)?.body).toEqual({
      defaults: { default_session_duration: 60, default_note_format: 'DAP', default_appointment_type: null, default_cpt_code: '90839' },
    });
    await waitFor(() => expect(service.callsTo('GET', '/auth/me').length).toBeGreaterThan(before));
  });

  describe('profile picture', () => {
    afterEach(() => vi.unstubAllGlobals());
    const JPEG = 'data:image/jpeg;base64,/9j/4AAQ';
    const fileInput = () => document.querySelector<HTMLInputElement>('input[type="file"]')!;

    it('sends a wide photo scaled to 320 × 80 as JPEG, shows it, then removes it', async () => {
      const drawn: number[][] = [];
      vi.stubGlobal('createImageBitmap', () => Promise.resolve({ width: 4000, height: 1000, close: () => {} }));
      vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
        return { drawImage: (_: unknown, ...box: number[]) => drawn.push(box) } as never;
      });
      const encode = vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue(JPEG);
      const service = open({
        'PUT /auth/me': [json({ therapist: { ...LENA, avatar_url: JPEG } }), json({ therapist: { ...LENA, avatar_url: null } })],
      });
      await screen.findByRole('heading', { name: 'Profile picture' });
      fireEvent.change(fileInput(), { target: { files: [new File(['wide'], 'wide.png', { type: 'image/png' })] } });
      expect(await within(card('Profile picture')).findByRole('status')).toHaveTextContent('Profile picture saved.');
      expect(drawn).toEqual([[0, 0, 320, 80]]);
      expect(encode).toHaveBeenCalledWith('image/jpeg', 0.82);
      expect(service.callsTo('PUT', '/auth/me')[0]?.body).toEqual({ avatar_url: JPEG });
      expect(fileInput().value).toBe('');

      fireEvent.click(within(card('Profile picture')).getByRole('button', { name: 'Remove picture' }));
      expect(await within(card('Profile picture')).findByRole('status')).toHaveTextContent('Profile picture removed.');
      expect(service.callsTo('PUT', '/auth/me')[1]?.body).toEqual({ avatar_url: '' });
      vi.restoreAllMocks();
    });

    it.each([
      ['a HEIC photo', new File(['x'], 'IMG_0042.HEIC', { type: 'image/heic' }), 'HEIC photos cannot be used here yet.'],
      ['a file the browser cannot draw', new File(['not an image'], 'notes.png', { type: 'image/png' }), 'Could not process that image.'],
    ])('refuses %s with a sentence and sends nothing', async (_, file, error) => {
      vi.stubGlobal('createImageBitmap', () => Promise.reject(new DOMException('bad', 'InvalidStateError')));
      const service = open();
      await screen.findByRole('heading', { name: 'Profile picture' });
      fireEvent.change(fileInput(), { target: { files: [file] } });
      expect(await within(card('Profile picture')).findByRole('alert')).toHaveTextContent(error);
      expect(service.callsTo('PUT', '/auth/me')).toHaveLength(0);
    });
  });

  it('switches the look at once and remembers it on this device', async () => {
    open();
    await screen.findByRole('heading', { name: 'Appearance' });
    // The pink look is drawn on the light scheme, and the UI kit's "light" must not overwrite it.
    for (const [label, stored, scheme] of [
      ['Dark', 'dark', 'dark'],
      ['Pink', 'pink', 'light'],
      ['Light', 'light', 'light'],
      ['System', 'auto', null],
      ['Pink', 'pink', 'light'],
      ['Dark', 'dark', 'dark'],
    ]) {
      fireEvent.click(within(card('Appearance')).getByText(label as string));
      await waitFor(() => expect(localStorage.getItem('theme')).toBe(stored));
      if (scheme) expect(document.documentElement.getAttribute('data-mantine-color-scheme')).toBe(scheme);
    }
    expect(localStorage.getItem('nuvo_theme_default_light_v1')).toBe('1');
  });

  it.each([
    [
      'a licensed clinician',
      LENA,
      ['Account', 'Defaults', 'Practice', 'Personalization', 'Schedule & calendar', 'Billing identity', 'Nuvo', 'Support'],
    ],
    ['a staff account', THERAPISTS.staffNoGroup, ['Account', 'Appearance', 'Support']],
  ])('shows %s its own sections', async (_, record, sections) => {
    open({}, record);
    const list = await screen.findByRole('tablist', { name: 'Settings sections' });
    expect(
      within(list)
        .getAllByRole('tab')
        .map((tab) => tab.textContent),
    ).toEqual(sections);
  });

  it('holds the assistant, outreach and demo-patient cards in the Nuvo section', async () => {
    open();
    fireEvent.click(await screen.findByRole('tab', { name: 'Nuvo' }));
    for (const title of ['Nuvo Assistant', 'Proactive outreach', 'Demo patient'])
      expect(await screen.findByRole('heading', { name: title })).toBeInTheDocument();
    expect(screen.queryByRole('heading', { name: 'Coming in a later version' })).toBeNull();
  });

  it('carries the scheduling controls in Schedule & calendar and keeps unbuilt sections marked as later', async () => {
    const service = open({
      'GET /schedule/profile': json({ working_hours: { start: '09:00', end: '17:30', days: [1, 2, 4] }, telehealth_url: null }),
      'PUT /schedule/profile': json({ working_hours: { start: '09:00', end: '17:30', days: [1, 2, 4] } }),
      'GET /agent/reminder-settings': json({
        settings: { enabled: true, offsets: [1440], quiet_start: '21:00', quiet_end: '08:00', template: 'See you {date}.' },
        max_offsets: 4,
      }),
    });
    fireEvent.click(await screen.findByRole('tab', { name: 'Schedule & calendar' }));
    await screen.findByRole('heading', { name: 'Working hours and video link' }, { timeout: 5000 });
    const hours = card('Working hours and video link');
    expect(await within(hours).findByRole('switch', { name: 'Enforce working hours' })).toBeChecked();
    expect(await within(card('SMS reminders')).findByRole('textbox', { name: 'Message' })).toHaveValue('See you {date}.');
    expect(screen.queryByRole('heading', { name: 'Coming in a later version' })).toBeNull();
    expect(screen.getByRole('link', { name: 'All scheduling settings' })).toHaveAttribute('href', '/schedule/settings');

    fireEvent.click(within(hours).getByRole('button', { name: 'Save working hours' }));
    await waitFor(() =>
      expect(service.callsTo('PUT', '/schedule/profile').at(-1)?.body).toEqual({
        working_hours: { start: '09:00', end: '17:30', days: [1, 2, 4] },
      }),
    );

    fireEvent.click(screen.getByRole('tab', { name: 'Billing identity' }));
    expect(await screen.findByRole('heading', { name: 'Coming in a later version' })).toBeInTheDocument();
    expect(screen.getByText('Billing identity and fees')).toBeInTheDocument();
  });

  it('opens the support dialog for an account-stage request and sends the message', async () => {
    const service = open(
      { 'POST /support/requests': [json({ error: 'Support is unavailable.' }, 503), json({ id: 4, topic: 'tier' }, 201)] },
      LENA,
      '/settings?feedback=tier',
    );
    const dialog = await screen.findByRole('dialog', { name: 'Contact support' });
    expect(
      within(dialog)
        .getAllByLabelText('What is it about?')
        .find((e) => e.tagName === 'INPUT'),
    ).toHaveValue('Account stage change');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('Write a message for support.');
    expect(service.callsTo('POST', '/support/requests')).toHaveLength(0);

    const message = within(dialog).getByRole('textbox', { name: /Message/ });
    fireEvent.change(message, { target: { value: 'I am now licensed; license LMFT 120334.' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('Support is unavailable.');
    expect(message).toHaveValue('I am now licensed; license LMFT 120334.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send' }));
    expect(await screen.findByText('Sent. Support will reply by email.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/support/requests').at(-1)?.body).toEqual({
      topic: 'tier',
      message: 'I am now licensed; license LMFT 120334.',
    });
  });
});
