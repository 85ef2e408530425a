import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { sessionScript } from '../../core/testing/session';
import { renderInSessions } from '../../core/testing/render';
import { Patients } from './Patients';
import type { PatientRow } from './types';

const SIGNED_IN = {
  ...sessionScript({ id: 1, email: 'lena@example.org', credential_type: 'licensed' }),
};

const ROWS: PatientRow[] = [
  { id: 1, display_name: 'Maya Brooks', client_id: 'CLT-001', session_count: 4, last_session_date: '2025-06-01' },
  { id: 2, display_name: 'Quinn Archer', client_id: 'CLT-002', status: 'archived', session_count: 3 },
  { id: 3, display_name: 'Jamie Sample', client_id: 'DEMO-001', is_sample: true, session_count: 2 },
];

withCleanPlatform();

async function openRowMenu(name: string) {
  fireEvent.click(await screen.findByRole('button', { name: `Actions for ${name}` }));
}

async function confirmDialog(button: string) {
  const dialog = await screen.findByRole('dialog');
  fireEvent.click(within(dialog).getByRole('button', { name: button }));
}

describe('caseload list', () => {
  it('waits for typing to pause before searching, and sends one request for the final text', async () => {
    const service = installFakeService({ ...SIGNED_IN, 'GET /patients': json(ROWS) });
    renderInSessions(<Patients />, '/patients');
    expect(await screen.findByText('Maya Brooks')).toBeInTheDocument();
    const box = screen.getByRole('textbox', { name: 'Search clients' });
    for (const text of ['m', 'ma', 'may']) fireEvent.change(box, { target: { value: text } });
    await waitFor(() => expect(service.calls.some((c) => c.path === '/patients?search=may')).toBe(true));
    expect(service.callsTo('GET', '/patients').map((c) => c.path)).toEqual(['/patients', '/patients?search=may']);
  });

  it.each([
    ['a refusal with the service sentence', json({ error: 'Your plan does not include this.' }, 403), 'Your plan does not include this.'],
    ['a refusal without one', new Response('', { status: 502 }), 'Unable to load clients (502)'],
    ['an answer that is not a list', json({ rows: [] }), 'Unable to load clients. Please refresh and sign in again if needed.'],
  ])('shows %s', async (_label, answer, message) => {
    installFakeService({ ...SIGNED_IN, 'GET /patients': answer });
    renderInSessions(<Patients />, '/patients');
    expect(await screen.findByText(message)).toBeInTheDocument();
  });

  it('renders service text as text', async () => {
    installFakeService({
      ...SIGNED_IN,
      'GET /patients': json([{ id: 9, display_name: '<img src=x onerror="alert(1)">', session_count: 0 }]),
    });
    const { container } = renderInSessions(<Patients />, '/patients');
    expect(await screen.findByText('<img src=x onerror="alert(1)">')).toBeInTheDocument();
    expect(container.querySelector('img[src="x"]')).toBeNull();
  });

  it.each([
    ['without a sample, the first one', ROWS.filter((row) => !row.is_sample), 'Try a sample case', null, undefined],
    ['with a sample, the same one again', ROWS, 'Sample case', 'Open the sample case', undefined],
    ['with a sample, another on request', ROWS, 'Sample case', 'Another sample case', { another: true }],
  ])('asks for a sample case: %s', async (_label, rows, button, item, body) => {
    const service = installFakeService({
      ...SIGNED_IN,
      'GET /patients': json(rows),
      'POST /onboarding/sample-case': json({ patient: { id: 7 } }),
    });
    renderInSessions(<Patients />, '/patients');
    fireEvent.click(await screen.findByRole('button', { name: button }));
    if (item) fireEvent.click(await screen.findByRole('menuitem', { name: item }));
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent(/^\/patients\/7$/));
    expect(service.callsTo('POST', '/onboarding/sample-case').map((call) => call.body)).toEqual([body]);
  });

  it('opens the add dialog for ?new=1 and takes the parameter out of the address', async () => {
    installFakeService({ ...SIGNED_IN, 'GET /patients': json(ROWS) });
    renderInSessions(<Patients />, '/patients?new=1&filter=stale');
    expect(await screen.findByRole('dialog', { name: 'Add client' })).toBeInTheDocument();
    await waitFor(() => expect(screen.getByTestId('location')).toHaveTextContent(/^\/patients\?filter=stale$/));
  });
});

describe('permanent delete', () => {
  it('explains a retained chart with signed notes and makes no second call', async () => {
    const service = installFakeService({
      ...SIGNED_IN,
      'GET /patients': json(ROWS),
      'DELETE /patients/2': json(
        { error: 'This record is under retention.', signed_notes: 3, legal_hold: true, can_delete_created_in_error: false },
        423,
      ),
    });
    renderInSessions(<Patients />, '/patients');
    await openRowMenu('Quinn Archer');
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Delete permanently' }));
    expect(await screen.findByText(/Permanently delete \u2068Quinn Archer\u2069\? This erases the chart, sessions/)).toBeInTheDocument();
    await confirmDialog('Delete permanently');
    expect(
      await screen.findByText(
        "This record is still under retention and can't be permanently deleted yet. It is also on legal hold. It has 3 signed clinical note(s), so it is a real clinical record. You can archive it instead.",
      ),
    ).toBeInTheDocument();
    expect(service.callsTo('DELETE', '/patients/2').map((c) => c.path)).toEqual(['/patients/2?permanent=true']);
  });

  it('offers deletion as created in error when the chart has no signed notes, with the fixed reason', async () => {
    const service = installFakeService({
      ...SIGNED_IN,
      'GET /patients': json(ROWS),
      'DELETE /patients/3': [json({ error: 'Retained.', can_delete_created_in_error: true }, 423), json({ deleted: true })],
    });
    renderInSessions(<Patients />, '/patients');
    await openRowMenu('Jamie Sample');
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Delete permanently' }));
    expect(await screen.findByText(/Permanently delete the sample case \u2068Jamie Sample\u2069\?/)).toBeInTheDocument();
    await confirmDialog('Delete permanently');
    expect(await screen.findByText(/This is audited and cannot be undone\./)).toBeInTheDocument();
    await confirmDialog('Delete as created in error');
    expect(await screen.findByText('\u2068Jamie Sample\u2069 was permanently deleted.')).toBeInTheDocument();
    const calls = service.callsTo('DELETE', '/patients/3');
    expect(calls.map((c) => c.path)).toEqual(['/patients/3?permanent=true', '/patients/3?permanent=true&created_in_error=true']);
    expect(calls[1]?.body).toEqual({ reason: 'Clinician marked this chart as created in error (test/failed import/duplicate).' });
  });

  it('shows the service sentence for any other refusal', async () => {
    installFakeService({ ...SIGNED_IN, 'GET /patients': json(ROWS), 'DELETE /patients/2': new Response('', { status: 500 }) });
    renderInSessions(<Patients />, '/patients');
    await openRowMenu('Quinn Archer');
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Delete permanently' }));
    await confirmDialog('Delete permanently');
    expect(await screen.findByText('Delete failed (500)')).toBeInTheDocument();
  });
});

describe('add dialog', () => {
  it('asks each couple member for a name, then creates the couple and keeps the dialog open on a refusal', async () => {
    const service = installFakeService({
      ...SIGNED_IN,
      'GET /patients': json(ROWS),
      'POST /patients/unit-case': [json({ error: 'Add at least one member.' }, 400), json({ case: { id: 40 } })],
    });
    renderInSessions(<Patients />, '/patients');
    fireEvent.click(await screen.findByRole('button', { name: 'Add client' }));
    const dialog = await screen.findByRole('dialog', { name: 'Add client' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Couple' }));
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Couple name' }), { target: { value: 'Pat and Sam' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add client' }));
    // Nothing typed for the members: one error under each, and nothing is sent.
    expect(await within(dialog).findAllByText("Enter this member's name or initials.")).toHaveLength(2);
    expect(service.callsTo('POST', '/patients/unit-case')).toHaveLength(0);
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Member 1' }), { target: { value: 'Pat' } });
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Member 2' }), { target: { value: 'Sam' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add client' }));
    expect(await within(dialog).findByText('Add at least one member.')).toBeInTheDocument();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add client' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Add client' })).toBeNull());
    expect(service.callsTo('POST', '/patients/unit-case')[1]?.body).toMatchObject({
      display_name: 'Pat and Sam',
      members: [
        { display_name: 'Pat', relationship_type: 'partner' },
        { display_name: 'Sam', relationship_type: 'partner' },
      ],
    });
  }, 20_000);

  it('refuses a blank individual with the error under the name', async () => {
    const service = installFakeService({ ...SIGNED_IN, 'GET /patients': json(ROWS) });
    renderInSessions(<Patients />, '/patients');
    fireEvent.click(await screen.findByRole('button', { name: 'Add client' }));
    const dialog = await screen.findByRole('dialog', { name: 'Add client' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add client' }));
    expect(await within(dialog).findByText('Enter a name or initials.')).toBeInTheDocument();
    expect(service.callsTo('POST', '/patients')).toHaveLength(0);
  });
});

describe('hostile names in the caseload', () => {
  it('shows a name and code as isolates without their direction controls', async () => {
    const rows = [{ id: 7, display_name: 'Ann\u202Egnp.exe\u202C', client_id: 'C-7\u202E', session_count: 40 }];
    installFakeService({ ...SIGNED_IN, 'GET /patients': json(rows) });
    renderInSessions(<Patients />, '/patients');
    const name = await screen.findByText('Anngnp.exe');
    expect(name.tagName).toBe('BDI');
    expect(screen.getByText('C-7').tagName).toBe('BDI');
    // Labels that name the row are read aloud in the order the name was typed.
    expect(screen.getByRole('button', { name: 'Actions for Anngnp.exe' })).toBeInTheDocument();
  });
});
