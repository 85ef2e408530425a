import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { empty, installFakeService, json, withCleanPlatform } from '../testing/fakeService';
import { renderInSessions } from '../testing/render';
import { sessionScript, THERAPISTS } from '../testing/session';
import { Settings } from './Settings';

const LENA = { ...THERAPISTS.licensed, first_name: 'Lena', last_name: 'Ortiz', discipline: 'mft', practice_state: 'CA' };

withCleanPlatform();
beforeAll(() => {
  Element.prototype.scrollIntoView ??= () => {};
});

function open(section: string, more: Parameters<typeof installFakeService>[0] = {}, record: Record<string, unknown> = LENA) {
  const service = installFakeService({ ...sessionScript(record as typeof LENA), 'GET /settings': json({}), ...more });
  renderInSessions(<Settings />, `/settings?section=${section}`);
  return service;
}

const card = (title: string) => screen.getByRole('heading', { name: title }).closest<HTMLElement>('.mantine-Card-root')!;

describe('personalization and practice settings', () => {
  it('turns Smart Compose off and re-reads the record; a refusal puts the switch back', async () => {
    const service = open('Personalization', {
      'GET /auth/me': [json(LENA), json({ ...LENA, ai_autocomplete_enabled: false })],
      'POST /settings': [json({ ok: true }), json({ error: 'Settings are read-only during maintenance.' }, 503)],
    });
    const toggle = await screen.findByRole('switch', { name: 'Suggest completions while I write' });
    expect(toggle).toBeChecked();
    fireEvent.click(toggle);
    await waitFor(() => expect(service.callsTo('POST', '/settings')).toHaveLength(1));
    expect(service.callsTo('POST', '/settings')[0]!.body).toEqual({ ai_autocomplete_enabled: false });
    await waitFor(() => expect(service.callsTo('GET', '/auth/me')).toHaveLength(2));

    expect(toggle).not.toBeChecked();

    fireEvent.click(toggle);
    expect(await screen.findByRole('alert')).toHaveTextContent('Settings are read-only during maintenance.');
    expect(toggle).not.toBeChecked();
  });

  it('saves the practice profile, and says so in a sentence when it cannot', async () => {
    const service = open('Practice', {
      'PUT /auth/me': [empty(500), json({ therapist: { ...LENA, discipline: 'psychology' } })],
    });
    const profile = await waitFor(() => card('Practice profile'));
    fireEvent.click(within(profile).getByRole('button', { name: 'Save practice profile' }));
    expect(await within(profile).findByRole('alert')).toHaveTextContent('Failed to save practice profile');
    fireEvent.click(within(profile).getByRole('button', { name: 'Save practice profile' }));
    expect(await within(profile).findByRole('status')).toHaveTextContent('Practice profile saved.');
    expect(service.callsTo('PUT', '/auth/me')[1]!.body).toEqual({ discipline: 'mft', practice_state: 'CA' });
  });

  it.each([
    ['javascript:alert(1)', null, 'Enter a full web address, starting with https://.'],
    [' https://meet.example.org/room-4 ', { telehealth_url: 'https://meet.example.org/room-4' }, 'Telehealth link saved.'],
    ['', { telehealth_url: null }, 'Telehealth link saved.'],
  ])('video link %j', async (typed, sent, shown) => {
    const service = open('Practice', { 'PUT /auth/me': json({ therapist: LENA }) });
    const link = await waitFor(() => card('Telehealth link'));
    fireEvent.change(within(link).getByRole('textbox', { name: 'Video link' }), { target: { value: typed } });
    fireEvent.click(within(link).getByRole('button', { name: 'Save link' }));
    expect(await within(link).findByText(shown)).toBeInTheDocument();
    expect(service.callsTo('PUT', '/auth/me').map((call) => call.body)).toEqual(sent ? [sent] : []);
  });

  it('creates a practice under a suggested name, and never under an empty one', async () => {
    const service = open('Practice', {
      'POST /practice/create': json({ therapist: { ...LENA, practice_role: 'owner', practice_name: 'Ortiz Practice' } }),
    });
    const create = await waitFor(() => card('Create a practice'));
    fireEvent.click(within(create).getByRole('button', { name: 'Create a practice' }));
    const name = await screen.findByRole('textbox', { name: 'Practice name' });
    expect(name).toHaveValue('Ortiz Practice');
    fireEvent.change(name, { target: { value: '  ' } });
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Create practice' }));
    expect(await within(create).findByRole('alert')).toHaveTextContent('Practice name is required.');
    expect(service.callsTo('POST', '/practice/create')).toHaveLength(0);

    fireEvent.click(within(create).getByRole('button', { name: 'Create a practice' }));
    fireEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Create practice' }));
    expect(await within(create).findByText('You belong to Ortiz Practice.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/practice/create')[0]!.body).toEqual({ name: 'Ortiz Practice' });
  });
});

describe('referral code', () => {
  it.each([
    [{ referral_code: 'NUVO-K7P2QX' }, 'NUVO-K7P2QX', true],
    [{}, 'No referral code yet.', false],
  ])('shows %j with Copy enabled: %s', async (answer, shown, enabled) => {
    open('Account', { 'GET /settings': json(answer) });
    const referral = await waitFor(() => card('Your code'));
    expect(await within(referral).findByText(shown)).toBeInTheDocument();
    const copy = within(referral).getByRole('button', { name: 'Copy' });
    if (enabled) expect(copy).toBeEnabled();
    else expect(copy).toBeDisabled();
  });

  it('copies the code and says so for two seconds', async () => {
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    open('Account', { 'GET /settings': json({ referral_code: 'NUVO-K7P2QX' }) });
    const referral = await waitFor(() => card('Your code'));
    await within(referral).findByText('NUVO-K7P2QX');
    fireEvent.click(within(referral).getByRole('button', { name: 'Copy' }));
    expect(await within(referral).findByRole('button', { name: 'Copied!' })).toBeInTheDocument();
    expect(writeText).toHaveBeenCalledWith('NUVO-K7P2QX');
    await waitFor(() => expect(within(referral).getByRole('button', { name: 'Copy' })).toBeInTheDocument(), { timeout: 3000 });
  });
});
