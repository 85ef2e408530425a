import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { json } from '../../../core/testing/fakeService';
import { renderPage } from '../../../core/testing/render';
import { signedInAs } from '../../../core/testing/session';

const base = {
  'GET /client-auth/me': json({ id: 7, email: 'casey@example.test', full_name: 'Casey Client' }),
  'GET /client-portal/badges': json({ messages: 0, documents: 0, appointmentRequests: 0 }),
  'GET /client-portal/charts': json({ charts: [], active_patient_id: 1, multi: false }),
  'GET /client-portal/documents': json({ documents: [] }),
  'GET /client-portal/pdf-forms': json({ forms: [] }),
};
const request = (id: number, status: string, packet: number | null) => ({
  id,
  title: `Document ${id}`,
  status,
  signer_name: null,
  packet_id: packet,
  packet_title: packet ? 'Intake packet' : null,
  packet_created_at: null,
});

describe('forms and signature requests in the portal', () => {
  it('groups requests by packet with the count signed, and signs with consent and a typed name', async () => {
    const service = signedInAs(null, {
      ...base,
      'GET /client-portal/forms': json({ forms: [] }),
      'GET /client-portal/signatures': json({ requests: [request(1, 'signed', 5), request(2, 'sent', 5), request(3, 'expired', null)] }),
      'POST /client-portal/signatures/2/sign': json({ ok: true }),
    });
    renderPage('/client/documents');
    const packets = await screen.findAllByTestId('signature-packet');
    expect(packets[0]).toHaveTextContent('Intake packet');
    expect(packets[0]).toHaveTextContent('1 of 2 signed');
    expect(within(packets[1] as HTMLElement).getByText('Closed')).toBeVisible();
    fireEvent.click(within(packets[0] as HTMLElement).getByRole('button', { name: 'Sign' }));
    const sign = within(await screen.findByTestId('signature-request')).getByRole('button', { name: 'Sign' });
    fireEvent.change(screen.getByRole('textbox', { name: 'Your legal name' }), { target: { value: 'Casey Client' } });
    expect(sign).toBeDisabled();
    fireEvent.click(screen.getByRole('checkbox'));
    fireEvent.click(sign);
    await waitFor(() => expect(service.callsTo('POST', '/client-portal/signatures/2/sign')).toHaveLength(1));
    expect(service.callsTo('POST', '/client-portal/signatures/2/sign')[0]?.body).toEqual({
      agree: true,
      signature_typed: 'Casey Client',
      signature_image: null,
    });
  });

  it('a form needs its required answers and the typed name before it is sent', async () => {
    const service = signedInAs(null, {
      ...base,
      'GET /client-portal/signatures': json({ requests: [] }),
      'GET /client-portal/forms': json({
        forms: [
          { id: 9, title: 'Intake', submitted_at: '2026-12-01T00:00:00Z' },
          { id: 4, title: 'History', submitted_at: null },
        ],
      }),
      'GET /client-portal/forms/4': json({
        form: {
          id: 4,
          title: 'History',
          submitted_at: null,
          fields: [
            { id: 'intro', label: 'A few questions.', type: 'statement' },
            { id: 'sleep', label: 'Trouble sleeping?', type: 'yesno', required: true },
            { id: 'notes', label: 'Anything else', type: 'long_text' },
          ],
        },
      }),
      'POST /client-portal/forms/4/submit': json({ ok: true }),
    });
    renderPage('/client/documents');
    const forms = await screen.findAllByTestId('portal-form');
    expect(forms.map((f) => f.textContent)).toEqual([expect.stringContaining('History'), expect.stringContaining('Intake')]);
    fireEvent.click(within(forms[0] as HTMLElement).getByRole('button', { name: 'Fill out' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Submit' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Please answer all required questions and sign.');
    fireEvent.click(screen.getByRole('radio', { name: 'Yes' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Your full name' }), { target: { value: 'Casey Client' } });
    fireEvent.click(screen.getByRole('button', { name: 'Submit' }));
    await waitFor(() => expect(service.callsTo('POST', '/client-portal/forms/4/submit')).toHaveLength(1));
    expect(service.callsTo('POST', '/client-portal/forms/4/submit')[0]?.body).toEqual({
      responses: { sleep: 'Yes' },
      signature_name: 'Casey Client',
    });
  });
});
