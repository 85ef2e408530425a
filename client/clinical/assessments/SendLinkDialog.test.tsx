import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { SendLinkDialog } from './SendLinkDialog';

withCleanPlatform();

const later = new Date(Date.now() + 5 * 86_400_000).toISOString();
const LINKS = [
  { id: 12, template_type: 'gad-7', member_label: null, expires_at: later, completed_at: null, created_at: '' },
  { id: 9, template_type: 'phq-9', member_label: null, expires_at: '2020-01-01T00:00:00.000Z', completed_at: null, created_at: '' },
  { id: 4, template_type: 'pcl-5', member_label: null, expires_at: later, completed_at: '2030-01-01T00:00:00.000Z', created_at: '' },
];
const FRESH = { url: 'https://app.nuvo.example/assess/new-token', token: 'new-token', sent: true, sent_via: 'email', delivery_error: null };

function open() {
  renderInSessions(<SendLinkDialog opened onClose={vi.fn()} patient={{ id: 3, preferred_contact_method: 'email' }} />);
}

describe('active links', () => {
  it('offers no copy of a listed link, only a replacement or a revoke, and none for a completed one', async () => {
    installFakeService({ 'GET /assessments/links': json(LINKS), 'GET /assessments/templates': json([]) });
    open();
    const rows = await screen.findAllByTestId('assessment-link');
    expect(rows).toHaveLength(3);
    expect(within(rows[0] as HTMLElement).queryByRole('button', { name: 'Copy' })).toBeNull();
    expect(within(rows[0] as HTMLElement).getByRole('button', { name: 'Send again' })).toBeInTheDocument();
    expect(within(rows[1] as HTMLElement).getByText('expired')).toBeInTheDocument();
    expect(within(rows[2] as HTMLElement).queryByRole('button')).toBeNull();
  });

  it.each([
    ['an active link is replaced: the new one is sent and shown, then the old one revoked', 0, ['DELETE /assessments/links/12']],
    ['an expired link is sent again without a revoke', 1, []],
  ])('%s', async (_case, row, revokes) => {
    const service = installFakeService({
      'GET /assessments/links': json(LINKS),
      'GET /assessments/templates': json([]),
      'POST /assessments/links': json(FRESH),
      'DELETE /assessments/links/12': json({ revoked: true }),
    });
    open();
    const rows = await screen.findAllByTestId('assessment-link');
    fireEvent.click(within(rows[row] as HTMLElement).getByRole('button', { name: 'Send again' }));
    expect(await screen.findByRole('textbox', { name: 'Link' })).toHaveValue(FRESH.url);
    expect(screen.getByText('Sent by email')).toBeInTheDocument();
    expect(service.callsTo('POST', '/assessments/links')[0]?.body).toMatchObject({
      patient_id: 3,
      template_type: LINKS[row]?.template_type,
      send_now: true,
    });
    expect(service.calls.filter((c) => c.method === 'DELETE').map((c) => `DELETE ${c.path}`)).toEqual(revokes);
  });

  it('keeps the old link working when the new one cannot be made', async () => {
    const service = installFakeService({
      'GET /assessments/links': json(LINKS),
      'GET /assessments/templates': json([]),
      'POST /assessments/links': json({ error: 'The client has no contact details.' }, 400),
    });
    open();
    const rows = await screen.findAllByTestId('assessment-link');
    fireEvent.click(within(rows[0] as HTMLElement).getByRole('button', { name: 'Send again' }));
    expect(await screen.findByText('The client has no contact details.')).toBeInTheDocument();
    expect(service.calls.filter((c) => c.method === 'DELETE')).toHaveLength(0);
  });
});
