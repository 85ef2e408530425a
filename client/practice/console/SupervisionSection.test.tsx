import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Therapist } from '../../core/auth/types';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript, THERAPISTS } from '../../core/testing/session';
import PracticeAdminConsole from './PracticeAdminConsole';

withCleanPlatform();

const OWNER: Therapist = { ...THERAPISTS.owner, group_practice_enabled: true, practice_member_count: 3 };
const STAFF: Therapist = { ...THERAPISTS.staffNoGroup, group_practice_enabled: true, practice_member_count: 3 };
const PENDING = [
  {
    id: 41,
    session_id: 41,
    display_name: 'Rowan Pike',
    clinician_name: 'Amir Haddad',
    session_date: '2026-05-04',
    cosigner_name: 'Omar Reyes',
  },
  {
    id: 42,
    session_id: 42,
    display_name: '',
    client_id: 'C-0042',
    clinician_name: 'Amir Haddad',
    session_date: null,
    cosigner_name: 'Omar Reyes',
  },
];

const NOTE = {
  id: 41,
  patient_id: 7,
  session_date: '2026-05-04',
  note_format: 'SOAP',
  subjective: 'Client reports fewer panic attacks this week.',
  objective: 'Calm, engaged.',
  assessment: 'Improving with exposure work.',
  plan: 'Continue weekly exposure tasks.',
  signed_at: '2026-05-04T18:00:00Z',
  cosign_status: 'pending',
};

/** The row's Co-sign opens the note itself; the dialog's own Co-sign records it. */
async function cosignFirst() {
  fireEvent.click(within((await rows())[0]!).getByRole('button', { name: 'Co-sign' }));
  const dialog = await screen.findByRole('dialog', { name: 'Review for co-signature' });
  expect(await within(dialog).findByText('Client reports fewer panic attacks this week.')).toBeInTheDocument();
  fireEvent.click(within(dialog).getByRole('button', { name: 'Co-sign' }));
  return dialog;
}

function open(account: Therapist, answers: Record<string, Response | Response[]> = {}) {
  const service = installFakeService({
    ...sessionScript(account),
    'GET /practice': json({ name: 'Harborview', member_count: 3 }),
    'GET /practice/cosigns': json({ pending: PENDING }),
    'GET /practice/cosigns/41': json(NOTE),
    ...answers,
  });
  renderInSessions(<PracticeAdminConsole />, '/practice-admin/supervision');
  return service;
}

const rows = async () => screen.findAllByTestId('cosign-row');

describe('co-sign oversight', () => {
  it('lists client, supervisee and date, and co-signs with an empty note', async () => {
    const service = open(OWNER, {
      'GET /practice/cosigns': [json({ pending: PENDING }), json({ pending: PENDING.slice(1) })],
      'POST /practice/cosigns/41/cosign': json({ id: 41, cosign_status: 'cosigned' }),
    });
    const [first, second] = await rows();
    expect(first).toHaveTextContent('Rowan Pike');
    expect(first).toHaveTextContent('Amir Haddad');
    expect(second).toHaveTextContent('C-0042');
    expect(second).toHaveTextContent('No date');
    await cosignFirst();
    expect(await screen.findByText('Note co-signed.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/practice/cosigns/41/cosign')[0]?.body).toEqual({ note: '' });
    await waitFor(async () => expect(await rows()).toHaveLength(1));
  });

  it('needs a return note before sending a note back, and sends it trimmed', async () => {
    const service = open(OWNER, { 'POST /practice/cosigns/41/reject': json({ id: 41, cosign_status: 'rejected' }) });
    fireEvent.click(within((await rows())[0]!).getByRole('button', { name: 'Request changes' }));
    const dialog = await screen.findByRole('dialog', { name: 'Request changes before co-signing' });
    const reason = within(dialog).getByLabelText('What needs to change');
    fireEvent.change(reason, { target: { value: '   ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Request changes' }));
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('A return note is required.');
    expect(service.callsTo('POST', '/practice/cosigns/41/reject')).toHaveLength(0);
    fireEvent.change(reason, { target: { value: '  Add the interventions you used.  ' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Request changes' }));
    expect(await screen.findByText('Returned for changes.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/practice/cosigns/41/reject')[0]?.body).toEqual({ note: 'Add the interventions you used.' });
  });

  it('co-signs nothing until the note has been opened and the co-sign confirmed', async () => {
    const service = open(OWNER);
    fireEvent.click(within((await rows())[0]!).getByRole('button', { name: 'Co-sign' }));
    const dialog = await screen.findByRole('dialog', { name: 'Review for co-signature' });
    expect(await within(dialog).findByText('Continue weekly exposure tasks.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/practice/cosigns/41/cosign')).toHaveLength(0);
  });

  it("shows the service's reason when a co-sign is refused, and keeps the row", async () => {
    open(OWNER, { 'POST /practice/cosigns/41/cosign': json({ error: 'This note is not waiting for your co-signature.' }, 409) });
    const dialog = await cosignFirst();
    expect(await within(dialog).findByRole('alert')).toHaveTextContent('This note is not waiting for your co-signature.');
    expect(await rows()).toHaveLength(2);
  });

  it('shows a staff admin the queue and who it waits for, without the clinical actions', async () => {
    open(STAFF);
    const [first] = await rows();
    expect(first).toHaveTextContent('Waiting for Omar Reyes');
    expect(screen.queryByRole('button', { name: 'Co-sign' })).not.toBeInTheDocument();
  });

  it('says when nothing is waiting', async () => {
    open(OWNER, { 'GET /practice/cosigns': json({ pending: [] }) });
    expect(await screen.findByText('No pending co-signs.')).toBeInTheDocument();
  });
});
