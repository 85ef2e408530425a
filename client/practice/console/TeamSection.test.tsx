import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { Therapist } from '../../core/auth/types';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript, THERAPISTS } from '../../core/testing/session';
import PracticeAdminConsole from './PracticeAdminConsole';

withCleanPlatform();

const OWNER: Therapist = { ...THERAPISTS.owner, group_practice_enabled: true, practice_member_count: 3 };
const STAFF: Therapist = { ...THERAPISTS.staffNoGroup, group_practice_enabled: true, practice_member_count: 3 };

const complete = { completed: 4, total: 4, missing: [] };
const SAM = {
  therapist_id: 5,
  full_name: 'Sam Patel',
  email: 'sam@x',
  role: 'admin',
  account_type: 'staff',
  status: 'active',
  confidentiality_acknowledged_at: null,
  readiness: { completed: 2, total: 3, missing: [{ key: 'confidentiality', label: 'Confidentiality training recorded by the owner' }] },
};
const MEMBERS = [
  {
    therapist_id: 4,
    full_name: 'Omar Reyes',
    email: 'o@x',
    role: 'owner',
    account_type: 'clinician',
    status: 'active',
    readiness: complete,
  },
  { therapist_id: 9, full_name: '', email: '', invite_email: '', role: 'clinician', status: 'invited', readiness: null },
  SAM,
];

function open(account: Therapist, answers: Record<string, Response | Response[]> = {}) {
  const service = installFakeService({
    ...sessionScript(account),
    'GET /practice': json({ name: 'Harborview', member_count: 3 }),
    'GET /practice/members': json({ members: MEMBERS }),
    'GET /practice/seats': json({ seats: 5, used: 3, invitations: [] }),
    'GET /practice/admin/activity': json({ events: [] }),
    ...answers,
  });
  renderInSessions(<PracticeAdminConsole />, '/practice-admin/team');
  return service;
}

const cells = async () => {
  const table = await screen.findByRole('table', { name: 'Seats' });
  return within(table)
    .getAllByRole('row')
    .slice(1)
    .map((row) => Array.from(row.querySelectorAll('td')).map((cell) => cell.textContent));
};

describe('team seats', () => {
  it('shows each seat, and lets the owner record a staff admin’s confidentiality training', async () => {
    const service = open(OWNER, {
      'GET /practice/members': [
        json({ members: MEMBERS }),
        json({ members: [MEMBERS[0], MEMBERS[1], { ...SAM, confidentiality_acknowledged_at: '2026-05-04T10:00:00Z' }] }),
      ],
      'POST /practice/members/5/confidentiality-ack': json({ members: [] }),
    });
    expect(await cells()).toEqual([
      // Only the owner sees the revoke control, and never on the owner's own seat or an open invitation.
      ['Omar Reyes', 'Owner', 'Active', 'o@x', 'Complete', '—', ''],
      ['Pending invite', 'Clinician', 'Invited', '', 'Unknown', '—', ''],
      ['Sam Patel', 'Admin', 'Active', 'sam@x', '2 / 3', 'Record', 'Revoke seat'],
    ]);
    expect(screen.queryByText(/owner-only seat controls are hidden/)).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Record' }));
    expect(await screen.findByText('Recorded')).toBeInTheDocument();
    expect(service.callsTo('POST', '/practice/members/5/confidentiality-ack')).toHaveLength(1);
  });

  it('keeps the table read-only for anyone but the owner, and says why', async () => {
    open(STAFF);
    expect((await cells())[2]).toEqual(['Sam Patel', 'Admin', 'Active', 'sam@x', '2 / 3', 'Needed']);
    expect(screen.getByText('You can view the team, but owner-only seat controls are hidden.')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Record' })).not.toBeInTheDocument();
  });

  it('shows why recording failed', async () => {
    open(OWNER, { 'POST /practice/members/5/confidentiality-ack': json({ error: 'Only the practice owner can change seats.' }, 403) });
    fireEvent.click(await screen.findByRole('button', { name: 'Record' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Only the practice owner can change seats.');
  });
});
