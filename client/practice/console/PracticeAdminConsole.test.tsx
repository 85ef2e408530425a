import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript, THERAPISTS } from '../../core/testing/session';
import type { Therapist } from '../../core/auth/types';
import PracticeAdminConsole from './PracticeAdminConsole';

withCleanPlatform();

const GROUP_OWNER: Therapist = { ...THERAPISTS.owner, group_practice_enabled: true, practice_member_count: 4 };
const SOLO_OWNER: Therapist = {
  ...THERAPISTS.owner,
  group_practice_enabled: false,
  practice_member_count: 1,
  practice_plan_status: 'solo',
};

const PRACTICE = { id: 1, name: 'Harborview Counseling Collective', member_count: 4 };
const DASHBOARD = {
  total_members: 4,
  total_patients: 60,
  capacity: { turning_work_away: false, clinicians_with_capacity: 1, clinicians_at_capacity: 1, open_intakes: 4, waitlisted: 6 },
  clinician_utilization: [
    {
      first_name: 'Amir',
      last_name: 'Haddad',
      patient_count: 16,
      caseload_target: 24,
      sessions_this_week: 11,
      accepting_new_clients: true,
      at_capacity: false,
    },
    {
      first_name: 'Lena',
      last_name: 'Ortiz',
      patient_count: 37,
      caseload_target: 35,
      sessions_this_week: 11,
      accepting_new_clients: true,
      at_capacity: true,
    },
    {
      first_name: 'Omar',
      last_name: 'Reyes',
      patient_count: 7,
      caseload_target: null,
      sessions_this_week: 5,
      accepting_new_clients: false,
      at_capacity: false,
    },
  ],
};
const INTAKES = [
  ...Array.from({ length: 9 }, (_, i) => ({
    id: i + 1,
    prospect_name: `Prospect ${i + 1}`,
    presenting_concern: 'Anxiety',
    insurance: 'Aetna',
    status: 'new',
  })),
  { id: 20, prospect_name: 'Theo Grant', status: 'assigned', assigned_full_name: 'Amir Haddad' },
];
const ACTIONS = Array.from({ length: 6 }, (_, i) => ({ id: i + 1, category: 'billing', title: `Draft ${i + 1}`, summary: 'Reminder' }));

function open({
  account = GROUP_OWNER,
  path = '/practice-admin',
  ...answers
}: { account?: Therapist; path?: string } & Record<string, unknown> = {}) {
  const service = installFakeService({
    ...sessionScript(account),
    'GET /practice': json(PRACTICE),
    'GET /practice/dashboard': json(DASHBOARD),
    'GET /front-desk/inquiries': json({ inquiries: [{}, {}, {}], count: 3 }),
    'GET /practice/ai/brief': json({ text: '1 clinician has room for new clients.', source: "Composed from today's practice figures" }),
    'GET /practice/ops/actions': json({ actions: ACTIONS }),
    'GET /practice/intakes': json({ intakes: INTAKES }),
    'GET /practice/cosigns': json({
      pending: [
        { id: 8, display_name: 'R. P.' },
        { id: 9, display_name: 'J. K.' },
      ],
    }),
    ...(answers as Record<string, Response>),
  });
  renderInSessions(<PracticeAdminConsole />, path);
  return service;
}

const tile = (label: string) => screen.getByRole('link', { name: label });
const region = (name: string) => screen.getByRole('region', { name });

describe('practice console, Today', () => {
  it('shows the tiles, capacity, utilization, brief, five drafts and eight intakes of a group practice', async () => {
    open();
    expect(await screen.findByText('Harborview Counseling Collective')).toBeInTheDocument();
    expect(await screen.findByText('60')).toBeInTheDocument();
    expect(tile('Active members')).toHaveTextContent('4');
    expect(tile('Clients')).toHaveAttribute('href', '/practice-admin/clients');
    expect(await screen.findByRole('region', { name: 'New booking requests' })).toHaveTextContent('3');
    expect(screen.getByRole('link', { name: 'Open Front Desk ->' })).toHaveAttribute('href', '/practice-admin/front-desk');
    expect(await screen.findByRole('link', { name: 'Intake queue' })).toHaveTextContent('9');
    expect(await screen.findByRole('link', { name: 'Pending co-signs' })).toHaveTextContent('2');

    const capacity = region('Capacity');
    expect(within(capacity).queryByText('You are turning work away.')).not.toBeInTheDocument();
    const rows = within(within(capacity).getByRole('table', { name: 'Clinician utilization' }))
      .getAllByRole('row')
      .slice(1);
    expect(rows.map((row) => Array.from(row.querySelectorAll('td')).map((cell) => cell.textContent))).toEqual([
      ['Amir Haddad', '16 / 24', '11', 'Open'],
      ['Lena Ortiz', '37 / 35', '11', 'At capacity'],
      ['Omar Reyes', '7', '5', 'Not accepting'],
    ]);

    const brief = region("Today's brief");
    expect(await within(brief).findByText('1 clinician has room for new clients.')).toBeInTheDocument();
    expect(brief).toHaveTextContent("Source: Composed from today's practice figures");
    expect(await within(region('Nuvo prepared for you')).findAllByText(/^Draft \d$/)).toHaveLength(5);
    const needs = region('Needs you');
    expect(await within(needs).findAllByText(/^Prospect \d$/)).toHaveLength(8);
    expect(within(needs).queryByText('Theo Grant')).not.toBeInTheDocument();
  });

  it('warns when the practice is turning work away', async () => {
    open({
      'GET /practice/dashboard': json({
        ...DASHBOARD,
        capacity: { turning_work_away: true, clinicians_with_capacity: 0, clinicians_at_capacity: 2, open_intakes: 3, waitlisted: 5 },
      }),
    });
    const alert = await within(await screen.findByRole('region', { name: 'Capacity' })).findByRole('alert');
    expect(alert).toHaveTextContent('You are turning work away.');
    expect(alert).toHaveTextContent('No clinician is accepting new clients, and people are waiting.');
  });

  it('shows empty states for a new practice with nothing waiting', async () => {
    open({
      'GET /practice/dashboard': json({
        total_members: 2,
        total_patients: 0,
        capacity: { turning_work_away: false, clinicians_with_capacity: 0, clinicians_at_capacity: 0, open_intakes: 0, waitlisted: 0 },
        clinician_utilization: [],
      }),
      'GET /practice/ai/brief': json({ text: '', source: null }),
      'GET /practice/ops/actions': json({ actions: [] }),
      'GET /practice/intakes': json({ intakes: [] }),
      'GET /practice/cosigns': json({ pending: [] }),
      'GET /front-desk/inquiries': json({ inquiries: [] }),
    });
    expect(await screen.findByText(/No clinicians in the practice yet/)).toBeInTheDocument();
    expect(await screen.findByText(/No brief for today yet/)).toBeInTheDocument();
    expect(await screen.findByText(/No drafts waiting/)).toBeInTheDocument();
    expect(await screen.findByText(/No intakes waiting/)).toBeInTheDocument();
    expect(await screen.findByRole('region', { name: 'New booking requests' })).toHaveTextContent('0');
  });

  it('keeps a solo practice to its own tiles and hides the group tools', async () => {
    const service = open({ account: SOLO_OWNER, 'GET /practice': json({ ...PRACTICE, member_count: 1 }) });
    expect(await screen.findByRole('region', { name: 'New booking requests' })).toBeInTheDocument();
    expect(screen.getByText('Group tools are hidden for this solo practice')).toBeInTheDocument();
    expect(screen.queryByRole('link', { name: 'Intake queue' })).not.toBeInTheDocument();
    expect(screen.queryByRole('region', { name: 'Needs you' })).not.toBeInTheDocument();
    for (const path of ['/practice/ai/brief', '/practice/ops/actions', '/practice/intakes', '/practice/cosigns']) {
      expect(service.callsTo('GET', path)).toHaveLength(0);
    }
  });

  it('shows figures it could not load as unknown, with a way to ask again', async () => {
    const service = open({
      'GET /practice/dashboard': [json({ error: 'The figures are being rebuilt.' }, 503), json(DASHBOARD)],
      'GET /practice/cosigns': json({ error: 'nope' }, 500),
    });
    const capacity = await screen.findByRole('region', { name: 'Capacity' });
    expect(await within(capacity).findByText('The figures are being rebuilt.')).toBeInTheDocument();
    expect(tile('Active members')).toHaveTextContent('Unknown');
    expect(await screen.findByRole('link', { name: 'Pending co-signs' })).toHaveTextContent('Unknown');
    fireEvent.click(within(capacity).getByRole('button', { name: 'Try again' }));
    expect(await within(capacity).findByText('Lena Ortiz')).toBeInTheDocument();
    expect(service.callsTo('GET', '/practice/dashboard')).toHaveLength(2);
  });
});

describe('practice console, loading the practice', () => {
  it.each([
    [
      'a refusal',
      json({ error: 'This account does not belong to a practice.' }, 403),
      'Practice admin console is not available for this account.',
    ],
    ['an unreachable service', new TypeError('Failed to fetch'), 'Could not load admin console.'],
  ])('turns %s into its sentence and tries again on request', async (_, answer, sentence) => {
    const service = open({ 'GET /practice': [answer, json(PRACTICE)] });
    expect(await screen.findByRole('alert')).toHaveTextContent(sentence);
    expect(service.callsTo('GET', '/practice/dashboard')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(await screen.findByText('Harborview Counseling Collective')).toBeInTheDocument();
  });

  it('shows skeletons while the practice loads', async () => {
    open({ 'GET /practice': () => new Promise<Response>(() => {}) });
    expect(await screen.findByLabelText('Loading')).toHaveAttribute('aria-busy', 'true');
  });

  it('lays Today out for the phone, with links that stay under /m', async () => {
    open({ path: '/m/practice-admin' });
    expect(await screen.findByRole('link', { name: 'Open Front Desk ->' })).toHaveAttribute('href', '/m/practice-admin/front-desk');
    const capacity = await screen.findByRole('region', { name: 'Capacity' });
    expect(await within(capacity).findByText('16 / 24 clients · 11 sessions in 7 days')).toBeInTheDocument();
    expect(within(capacity).queryByRole('table')).not.toBeInTheDocument();
  });

  it.each([
    ['/practice-admin/intake', SOLO_OWNER, 'Group tools are hidden for this solo practice'],
    ['/practice-admin/billing', SOLO_OWNER, 'This is not available yet'],
    ['/practice-admin/intake', GROUP_OWNER, 'Add a prospect'],
  ])('shows %s for %#', async (path, account, sentence) => {
    open({ path, account, 'GET /practice': json({ ...PRACTICE, member_count: account === SOLO_OWNER ? 1 : 4 }) });
    expect(await screen.findByText(sentence)).toBeInTheDocument();
  });
});
