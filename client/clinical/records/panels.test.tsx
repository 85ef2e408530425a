import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import type { PatientRecord } from '../patients';
import { ChecklistsPanel } from './ChecklistsPanel';
import { FormsPanel } from './FormsPanel';
import { IntakeChecklistPanel } from './IntakeChecklistPanel';

const SIGNED_IN = sessionScript({ id: 1, email: 'lena@example.org', credential_type: 'licensed' });
const PATIENT = { id: 7, client_id: 'CLT-007', display_name: 'Robin Lee' } as PatientRecord;
const panel = { patient: PATIENT, sessions: [] };

const form = (id: number, fields: Record<string, unknown>) => ({
  id,
  title: `Form ${id}`,
  form_type: 'consent',
  status: 'open',
  assigned_to_client: false,
  submitted_at: null,
  has_fields: true,
  has_responses: false,
  signatures: [],
  unsigned_parties: ['client', 'clinician'],
  locked: false,
  previous_id: null,
  fields_json: [],
  responses_json: null,
  ...fields,
});

withCleanPlatform();

describe('forms on the chart', () => {
  it('offers a signature only to parties still to sign, none on a completed form, and a new version instead of deleting a signed one', async () => {
    installFakeService({
      ...SIGNED_IN,
      'GET /patients/7/forms': json({
        forms: [
          form(1, {}),
          form(2, {
            signatures: [{ party: 'client', signer_name: 'Robin Lee', signed_at: '2026-01-02T10:00:00Z' }],
            unsigned_parties: ['clinician'],
            locked: true,
          }),
          form(3, {
            status: 'completed',
            unsigned_parties: [],
            locked: true,
            signatures: [{ party: 'client', signer_name: 'Robin Lee', signed_at: '2026-01-02T10:00:00Z' }],
          }),
        ],
      }),
    });
    renderInSessions(<FormsPanel {...panel} />);
    const rows = await screen.findAllByTestId('form-row');
    const buttons = (row: HTMLElement) =>
      within(row)
        .queryAllByRole('button')
        .map((b) => b.textContent);
    expect(buttons(rows[0]!)).toEqual(expect.arrayContaining(['Sign as client', 'Sign as clinician', 'Delete']));
    expect(buttons(rows[1]!)).toEqual(expect.arrayContaining(['Sign as clinician', 'New version']));
    expect(buttons(rows[1]!)).not.toContain('Sign as client');
    expect(buttons(rows[1]!)).not.toContain('Delete');
    expect(buttons(rows[2]!).filter((text) => text?.startsWith('Sign as'))).toEqual([]);
  });
});

describe('checklists', () => {
  it('shows a refused tick and reloads, so the item shows its stored state again', async () => {
    const stored = { checklists: [{ id: 4, title: 'Minor intake', items: [{ text: 'Custody papers on file', done: false }] }] };
    const service = installFakeService({
      ...SIGNED_IN,
      'GET /patients/7/checklists': json(stored),
      'GET /checklist-templates': json({ templates: [] }),
      'PATCH /patients/7/checklists/4': json({ error: 'Could not save the checklist.' }, 500),
    });
    renderInSessions(<ChecklistsPanel {...panel} />);
    const item = await screen.findByRole('checkbox', { name: 'Custody papers on file' });
    fireEvent.click(item);
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not save the checklist.');
    await waitFor(() => expect(service.callsTo('GET', '/patients/7/checklists')).toHaveLength(2));
    await waitFor(() => expect(screen.getByRole('checkbox', { name: 'Custody papers on file' })).not.toBeChecked());
    expect(service.callsTo('PATCH', '/patients/7/checklists/4')[0]?.body).toEqual({
      items: [{ text: 'Custody papers on file', done: true }],
    });
  });
});

describe('intake checklist', () => {
  it.each([
    ['complete', { items: [{ key: 'a', label: 'Date of birth', hint: '', done: true }], complete: true, total: 1, done: 1 }],
    ['without items', { items: [], complete: false, total: 0, done: 0 }],
  ])('is hidden when %s', async (_case, answer) => {
    const service = installFakeService({ ...SIGNED_IN, 'GET /patients/7/intake-checklist': json(answer) });
    renderInSessions(<IntakeChecklistPanel {...panel} />);
    await waitFor(() => expect(service.callsTo('GET', '/patients/7/intake-checklist')).toHaveLength(1));
    await waitFor(() => expect(screen.queryByText('Loading…')).not.toBeInTheDocument());
    expect(screen.queryByTestId('intake-checklist-panel')).not.toBeInTheDocument();
  });
});
