import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { pageNavigation } from '../../core/api/navigation';
import { json } from '../../core/testing/fakeService';
import { renderPage } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';

const CLIENT = json({ id: 7, email: 'casey@example.test', full_name: 'Casey Client' });
const asClient = (more: NonNullable<Parameters<typeof signedInAs>[1]> = {}) =>
  signedInAs(null, {
    'GET /client-auth/me': CLIENT,
    'GET /client-portal/badges': json({ messages: 0, documents: 0, appointmentRequests: 0 }),
    'GET /client-portal/charts': json({ charts: [], active_patient_id: 1, multi: false }),
    ...more,
  });

afterEach(() => localStorage.clear());

describe('the safety page', () => {
  it.each([
    [null, ['988', '741741', '911']],
    ['GB', ['116 123', '85258', '999']],
    ['XX', ['988', '741741', '911']],
  ])('shows the numbers for %s with the service unreachable', async (country, numbers) => {
    if (country) localStorage.setItem('nuvo_client_country', country);
    signedInAs(null, { 'GET /client-auth/me': new TypeError('offline'), 'GET /client-portal/safety-plan': new TypeError('offline') });
    renderPage('/client/resources');
    const lines = await screen.findAllByTestId('crisis-line');
    expect(lines.map((l) => within(l).getByText(/^[\d ]+$/).textContent)).toEqual(numbers);
    expect(within(lines[0] as HTMLElement).getByRole('link', { name: 'Call' })).toHaveAttribute(
      'href',
      `tel:${numbers[0]?.replace(/ /g, '')}`,
    );
  });

  it('is one tap away from every signed-in page', async () => {
    asClient({ 'GET /client-portal/messages': json({ messages: [] }) });
    renderPage('/client/messages');
    expect(await screen.findByTestId('get-help')).toHaveAttribute('href', '/client/resources');
  });
});

describe('messages', () => {
  it('a failed send puts the words back and says so; the text never renders as markup', async () => {
    asClient({
      'GET /client-portal/messages': json({
        messages: [
          {
            id: 1,
            sender_type: 'therapist',
            content: '<img src=x onerror=alert(1)>Hi',
            created_at: '2026-12-01T10:00:00Z',
            client_viewed_at: null,
          },
        ],
      }),
      'POST /client-portal/messages': json({ error: 'Could not send message.' }, 500),
    });
    renderPage('/client/messages');
    expect(await screen.findByText('<img src=x onerror=alert(1)>Hi')).toBeVisible();
    expect(document.querySelector('img[src="x"]')).toBeNull();
    const box = screen.getByRole('textbox', { name: 'Your message' });
    fireEvent.change(box, { target: { value: 'See you Tuesday' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    expect(await screen.findByText(/Your message is still in the box/)).toBeVisible();
    expect(box).toHaveValue('See you Tuesday');
    expect(localStorage.getItem('nuvo_client_message_draft_7')).toBe('See you Tuesday');
  });

  it('shows the safety panel the service answers with', async () => {
    asClient({
      'GET /client-portal/messages': json({ messages: [] }),
      'POST /client-portal/messages': json({ message: {}, safety_guidance: 'Call or text 988 now.' }),
    });
    renderPage('/client/messages');
    fireEvent.change(await screen.findByRole('textbox', { name: 'Your message' }), { target: { value: 'bad night' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    expect(await screen.findByText('Need immediate support?')).toBeVisible();
    expect(screen.getByText('Call or text 988 now.')).toBeVisible();
  });
});

describe('appointments', () => {
  const soon = new Date(Date.now() + 3 * 3_600_000).toISOString();
  const later = new Date(Date.now() + 5 * 86_400_000).toISOString();
  const appt = (id: number, start: string, meet: string | null) => ({
    id,
    appointment_type: 'session',
    scheduled_start: start,
    duration_minutes: 50,
    location: null,
    status: 'scheduled',
    meet_url: meet,
  });

  it.each([
    ['in person, inside the window', null, true, true],
    ['by video, inside the window', 'https://meet.example/x', true, false],
    ['in person, outside the window', null, false, false],
  ])('%s: video switch offered = %s', async (_name, meet, late, video) => {
    asClient({
      'GET /client-portal/appointments': json({
        appointments: [appt(3, late ? soon : later, meet)],
        requests: [],
        cancellation_policy: { notice_hours: 24, late_appointment_ids: late ? [3] : [] },
      }),
    });
    renderPage('/client/appointments');
    expect(await screen.findByRole('button', { name: 'Request cancel or reschedule' })).toBeVisible();
    expect(screen.queryByText("This is inside your clinician's 24-hour cancellation window.", { exact: false }) !== null).toBe(late);
    expect(screen.queryByRole('button', { name: 'Ask to meet by video instead' }) !== null).toBe(video);
  });

  it('a decided request shows its answer and lets the client send another', async () => {
    const service = asClient({
      'GET /client-portal/appointments': json({
        appointments: [appt(3, later, null)],
        requests: [
          {
            id: 1,
            appointment_id: 3,
            request_type: 'reschedule',
            status: 'declined',
            therapist_response: 'That week is full.',
            created_at: '',
          },
        ],
        cancellation_policy: { notice_hours: 24, late_appointment_ids: [] },
      }),
      'POST /client-portal/appointments/3/request': json({ requests: [] }),
    });
    renderPage('/client/appointments');
    expect(await screen.findByText('Request declined')).toBeVisible();
    expect(screen.getByText('That week is full.')).toBeVisible();
    fireEvent.click(screen.getByRole('button', { name: 'Send another request' }));
    fireEvent.click(screen.getByRole('button', { name: 'Request cancel or reschedule' }));
    await waitFor(() => expect(service.callsTo('POST', '/client-portal/appointments/3/request')).toHaveLength(1));
    expect(service.callsTo('POST', '/client-portal/appointments/3/request')[0]?.body).toEqual({
      request_type: 'reschedule',
      message: 'Client requested a schedule change.',
    });
  });
});

describe('billing', () => {
  it.each([
    ['javascript:alert(document.cookie)', false],
    ['https://checkout.example.com/s/1', true],
  ])('"Pay now" follows %s only when it is safe', async (url, follows) => {
    const assign = vi.spyOn(pageNavigation, 'assign').mockImplementation(() => undefined);
    asClient({
      'GET /client-portal/billing': json({
        balance_cents: 12000,
        online_payment: true,
        invoices: [{ id: 4, status: 'open', amount_cents: 12000 }],
      }),
      'POST /client-portal/billing/invoices/4/pay': json({ url }),
    });
    renderPage('/client/billing');
    fireEvent.click(await screen.findByRole('button', { name: 'Pay now' }));
    if (follows) await waitFor(() => expect(assign).toHaveBeenCalledWith(url));
    else expect(await screen.findByText('Could not start payment.')).toBeVisible();
    if (!follows) expect(assign).not.toHaveBeenCalled();
  });

  it('says there are no invoices yet', async () => {
    asClient({ 'GET /client-portal/billing': json({ balance_cents: 0, online_payment: false, invoices: [] }) });
    renderPage('/client/billing');
    expect(await screen.findByTestId('billing-empty')).toHaveTextContent('No invoices yet');
  });
});
