import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { CheckinDialog } from './CheckinDialog';

withCleanPlatform();

const URL_BACK = 'https://app.nuvo.example/checkin/abc';

describe('sending a check-in', () => {
  it('from the full chart, sends the typed message and texts only a client with a phone', async () => {
    const service = installFakeService({
      'POST /assessments/checkin': json({ url: URL_BACK, sent: false, sent_via: null, delivery_error: null }),
      'GET /assessments/checkin': json([]),
    });
    renderInSessions(<CheckinDialog opened onClose={vi.fn()} patient={{ id: 7, phone: '' }} />);
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Message (optional)' }), {
      target: { value: 'How did the exposure go?' },
    });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send Check-in' }));
    expect(await within(dialog).findByRole('textbox', { name: 'Link' })).toHaveValue(URL_BACK);
    expect(service.callsTo('POST', '/assessments/checkin')[0]?.body).toEqual({
      patient_id: 7,
      message: 'How did the exposure go?',
      send_now: false,
    });
  });

  it.each([
    [{ url: URL_BACK, sent: true, sent_via: 'email', delivery_error: null }, 'Sent by email'],
    [{ url: URL_BACK, sent: false, sent_via: null, delivery_error: 'The client has not agreed to text messages.' }, 'not agreed'],
  ])('from the small-screen chart, goes by the preferred channel and says how it went', async (reply, said) => {
    const service = installFakeService({ 'POST /patients/7/send-checkin': json(reply), 'GET /assessments/checkin': json([]) });
    renderInSessions(<CheckinDialog opened onClose={vi.fn()} patient={{ id: 7 }} byPreference />);
    const dialog = await screen.findByRole('dialog');
    expect(within(dialog).queryByRole('textbox', { name: 'Message (optional)' })).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Send Check-in' }));
    expect(await within(dialog).findByText(said, { exact: false })).toBeInTheDocument();
    expect(within(dialog).getByRole('textbox', { name: 'Link' })).toHaveValue(URL_BACK);
    expect(service.callsTo('POST', '/patients/7/send-checkin')).toHaveLength(1);
  });

  it('says why when the service refuses', async () => {
    installFakeService({ 'POST /patients/7/send-checkin': json({ error: 'Client not found.' }, 404) });
    renderInSessions(<CheckinDialog opened onClose={vi.fn()} patient={{ id: 7 }} byPreference />);
    fireEvent.click(within(await screen.findByRole('dialog')).getByRole('button', { name: 'Send Check-in' }));
    expect(await screen.findByText('Client not found.')).toBeInTheDocument();
  });
});
