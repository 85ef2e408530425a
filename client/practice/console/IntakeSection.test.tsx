import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Therapist } from '../../core/auth/types';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript, THERAPISTS } from '../../core/testing/session';
import PracticeAdminConsole from './PracticeAdminConsole';

withCleanPlatform();

const OWNER: Therapist = { ...THERAPISTS.owner, group_practice_enabled: true, practice_member_count: 3 };
const INTAKE = {
  id: 7,
  prospect_name: 'Hannah Lindqvist',
  prospect_contact: 'hannah@example.test',
  presenting_concern: 'Moving to Portland',
  insurance: '',
  prospect_state: 'OR',
  status: 'new',
};
const MEMBERS = [
  { therapist_id: 4, full_name: 'Omar Reyes', role: 'owner', account_type: 'clinician', status: 'active' },
  { therapist_id: 5, full_name: 'Sam Patel', role: 'admin', account_type: 'staff', status: 'active' },
  { therapist_id: 6, full_name: 'Amir Haddad', role: 'clinician', account_type: 'clinician', status: 'active' },
];
const REFUSED = json(
  {
    error: 'This client is in a state the clinician has not added.',
    code: 'JURISDICTION_WARNING',
    jurisdiction: {
      state: 'OR',
      message: "This client's address is in Oregon, and Amir Haddad has not added an active authorization there.",
    },
  },
  409,
);

describe('placing an intake', () => {
  it('asks for a reason when the clinician is not licensed in the prospect’s state, then assigns with it', async () => {
    const service = installFakeService({
      ...sessionScript(OWNER),
      'GET /practice': json({ name: 'Harborview', member_count: 3 }),
      'GET /practice/intakes': json({ intakes: [INTAKE] }),
      'GET /practice/members': json({ members: MEMBERS }),
      'POST /practice/intakes/7/assign': [REFUSED, json({ patient_id: 31, intakes: [] })],
    });
    renderInSessions(<PracticeAdminConsole />, '/practice-admin/intake');
    const table = await screen.findByRole('table', { name: 'Intake queue' });
    fireEvent.click(within(table).getByRole('combobox', { name: /Pick clinician/ }));
    // Staff accounts see no clients, so they are not offered.
    expect(screen.queryByRole('option', { name: 'Sam Patel', hidden: true })).not.toBeInTheDocument();
    fireEvent.click(await screen.findByRole('option', { name: 'Amir Haddad', hidden: true }));
    fireEvent.click(within(table).getByRole('button', { name: 'Assign' }));
    expect(await screen.findByText(/address is in Oregon/)).toBeInTheDocument();
    const anyway = screen.getByRole('button', { name: 'Assign anyway' });
    expect(anyway).toBeDisabled();
    fireEvent.change(screen.getByRole('textbox', { name: 'Reason for assigning anyway' }), {
      target: { value: 'Moves to Portland after the first session.' },
    });
    fireEvent.click(anyway);
    expect(await screen.findByText('Client chart assigned.')).toBeInTheDocument();
    const sent = service.callsTo('POST', '/practice/intakes/7/assign').map((c) => c.body);
    expect(sent).toEqual([{ assigned_to: 6 }, { assigned_to: 6, override_reason: 'Moves to Portland after the first session.' }]);
  });
});
