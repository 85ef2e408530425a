import { act, fireEvent, screen, within } from '@testing-library/react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { AppProviders } from '../AppProviders';
import { SessionProviders } from '../auth/SessionProviders';
import { createQueryClient } from '../lib/queryClient';
import { installFakeService, json, withCleanPlatform } from '../testing/fakeService';
import { renderInSessions } from '../testing/render';
import { sessionScript, THERAPISTS } from '../testing/session';
import { render } from '@testing-library/react';
import { AssociateDashboard } from './AssociateDashboard';
import { Dashboard, VISITS_KEY } from './Dashboard';
import { TraineeDashboard } from './TraineeDashboard';

withCleanPlatform();

const region = (name: string) => screen.getByRole('region', { name });
const failed = json({ error: 'Something went wrong.' }, 500);

const UNSIGNED = [
  {
    id: 11,
    patient_id: 1,
    display_name: 'Mara Quinn',
    session_date: '2026-05-01',
    subjective: 'Slept better',
    trainee_status: 'Needs supervision review',
  },
  { id: 12, patient_id: 2, display_name: 'Theo Park', session_date: '2026-05-02', risk_checked: true },
];

describe('associate home', () => {
  it('counts notes from the unsigned list when the summary fails, and keeps the rest of the page', async () => {
    installFakeService({
      ...sessionScript({ ...THERAPISTS.associate, first_name: 'Amir' }),
      'GET /associate/dashboard': failed,
      'GET /stats': json({ totalPatients: 9, appointmentsToday: 2 }),
      'GET /sessions/unsigned': json({ sessions: UNSIGNED }),
      'GET /patients': json({ patients: [{ id: 1 }, { id: 2 }] }),
      'GET /patients/alerts': json({ alerts: [{ id: 3, alert_type: 'WORSENING', title: 'PHQ-9 worsening', client_name: 'Mara Quinn' }] }),
    });
    renderInSessions(<AssociateDashboard />, '/a/dashboard');
    const notes = await screen.findByRole('region', { name: 'Notes' });
    await within(notes).findByText('Drafts');
    expect(notes).toHaveTextContent('Drafts1Unsigned2Review1Risk check1');
    await vi.waitFor(() => expect(region('Risk')).toHaveTextContent('PHQ-9 worsening · Mara Quinn'));
    expect(screen.getByRole('link', { name: 'Clients' })).toHaveTextContent('9');
    // Nothing is known of the portal without the summary: it says so.
    expect(within(region('Portal')).getAllByText('Unknown').length).toBeGreaterThan(0);
    expect(region('Recent note pipeline')).toHaveTextContent('Needs supervision review');
  });

  it('shows the practice setting, focus chips and the summary counters', async () => {
    installFakeService({
      ...sessionScript(THERAPISTS.associate),
      'GET /associate/dashboard': json({
        today: { count: 1, upcoming: [] },
        notes: { drafts: 2, unsigned: 3, clinician_review: 1, risk_check: 0, copied_to_ehr: 2, documentation_score: 80 },
        risk: {
          items: [],
          active_alerts: 0,
          no_shows: 1,
          overdue_followups: 0,
          treatment_plan_reviews: null,
          appointment_requests: 0,
          worsening: 0,
        },
        outcomes: { overdue_assessments: 1, improving: 2, worsening: 0, adherence: 75, assigned_assessments_30d: 4 },
        readiness: {
          score: 60,
          associate_practice_setting: 'Group practice',
          dashboard_focus: ['Notes', 'Reports'],
          licensure_ledger: { total_logged: 812, this_week: 6, goals: [] },
        },
      }),
      'GET /stats': json({}),
      'GET /sessions/unsigned': json({ sessions: [] }),
      'GET /patients': json({ patients: [] }),
      'GET /hours/profile': json({
        totals: {
          this_week: { perBucket: [{ logged: 6 }] },
          this_month: { perBucket: [{ logged: 22 }] },
          all_time: { perBucket: [{ logged: 812 }], perCategory: [] },
          entry_count: 240,
        },
        submissions: [{ id: 4, label: 'BBS log', days_until_due: 3, urgency: 'soon' }],
      }),
    });
    renderInSessions(<AssociateDashboard />, '/a/dashboard');
    expect(await screen.findByText('Group practice')).toBeInTheDocument();
    const glance = await within(region('Licensure Ledger')).findByTestId('hours-glance');
    expect(glance).toHaveTextContent('This week6 hrsThis month22 hrsAll time812 hrs');
    expect(glance).toHaveTextContent(/BBS log.? submissiondue in 3d/);
    expect(screen.getByRole('link', { name: 'Notes' })).toHaveAttribute('href', '/workspace');
    expect(screen.getByText('Reports').closest('a')).toBeNull();
    expect(region('Notes')).toHaveTextContent('Documentation confidence: 80%');
    expect(region('Notes')).toHaveTextContent('2 note(s) already copied to an EHR workflow.');
    expect(region('Outcomes')).toHaveTextContent('MBC adherence: 75% from 4 assigned in the last 30 days');
    expect(region('Licensure Ledger')).toHaveTextContent('812 hours logged in all, 6 this week.');
  });

  it('reads one total the same way on every line of the ledger', async () => {
    installFakeService({
      ...sessionScript(THERAPISTS.associate),
      'GET /associate/dashboard': json({ readiness: { licensure_ledger: { total_logged: 472.75, this_week: 6.25, goals: [] } } }),
      'GET /stats': json({}),
      'GET /sessions/unsigned': json({ sessions: [] }),
      'GET /patients': json({ patients: [] }),
      'GET /hours/profile': json({
        totals: {
          this_week: { perBucket: [{ logged: 6.25 }] },
          this_month: { perBucket: [{ logged: 20 }, { logged: 1.05 }] },
          all_time: { perBucket: [{ logged: 400.5 }, { logged: 72.25 }], perCategory: [] },
          entry_count: 180,
        },
      }),
    });
    renderInSessions(<AssociateDashboard />, '/a/dashboard');
    const glance = await within(region('Licensure Ledger')).findByTestId('hours-glance');
    expect(glance).toHaveTextContent('This week6.25 hrsThis month21.05 hrsAll time472.75 hrs');
    expect(region('Licensure Ledger')).toHaveTextContent('472.75 hours logged in all, 6.25 this week.');
  });
});

function traineeScript(more: Parameters<typeof installFakeService>[0] = {}) {
  return {
    ...sessionScript({ ...THERAPISTS.trainee, first_name: 'Tess' }),
    'GET /stats': json({ totalPatients: 3, unsignedNotes: 2 }),
    'GET /sessions/unsigned': json({ sessions: UNSIGNED }),
    'GET /patients': json({ patients: [{ id: 1 }, { id: 2 }, { id: 3 }] }),
    'GET /agent/trainee/daily-brief': json({ markdown: '## Week\n- **4** sessions documented.' }),
    'GET /agent/appointments': json({ appointments: [] }),
    'GET /hours/profile': json({
      totals: { this_week: { perBucket: [{ logged: 2.5 }, { logged: 1 }] }, all_time: { perCategory: [] } },
      submissions: [{ id: 1, days_until_due: 3 }],
    }),
    'GET /exam-prep/summary': json({ error: 'Not found.' }, 404),
    'GET /readiness': json({
      score: 40,
      completed: 2,
      total: 5,
      missing: [{ key: 'hours', label: 'Log your first supervised hours', fixLink: '/t/hours' }],
    }),
    ...more,
  };
}

describe('trainee home', () => {
  it('shows the pulse, the tiles and the nearest submission in red', async () => {
    installFakeService(traineeScript());
    renderInSessions(<TraineeDashboard />, '/t/dashboard');
    expect(await screen.findByText('4 sessions documented.')).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'This week' })).toHaveTextContent('3.5 hrs');
    expect(screen.getByRole('link', { name: 'Case contexts' })).toHaveTextContent('3 cases');
    expect(screen.getByRole('link', { name: 'Submission due' })).toHaveTextContent('3d');
    expect(region('Needs attention')).toHaveTextContent('2 note(s) to sign');
    expect(region('Licensing exam prep')).toHaveTextContent('Practice a few questions a day');
    expect(region('Setup')).toHaveTextContent('Your trainee setup is 40% ready');
  });

  const goalProfile = (insights: unknown[]) =>
    json({
      totals: {
        this_week: { perBucket: [{ logged: 4 }] },
        all_time: { perCategory: [{ id: 1, name: 'Direct client contact', goal_type: 'min', goal_hours: 300, logged: 120 }] },
      },
      insights,
    });

  it.each([
    [
      [{ kind: 'behind', category_id: 1, category_name: 'Direct client contact', projected_finish: '2027-02-01', per_day: 0.75 }],
      /You're behind on \u2068Direct client contact\u2069/,
      /Projected finish: .*2027 · pace: 0.75 hrs\/day/,
    ],
    [[{ kind: 'pace_unknown', category_id: 1, projected_finish: null, per_day: null }], 'Pace unknown', /Not enough recent hours/],
  ])('puts the first pace insight under the goals: %#', async (insights, title, detail) => {
    installFakeService(traineeScript({ 'GET /hours/profile': goalProfile(insights) }));
    renderInSessions(<TraineeDashboard />, '/t/dashboard');
    const card = await screen.findByRole('region', { name: 'Hours toward licensure' });
    const note = await within(card).findByTestId('home-pace');
    expect(note).toHaveTextContent(title);
    expect(note).toHaveTextContent(detail);
    expect(card).not.toHaveTextContent('On track');
  });

  it('shows the periods, the goal furthest behind and submissions coming due on the hours card', async () => {
    installFakeService(
      traineeScript({
        'GET /hours/profile': json({
          totals: {
            this_week: { perBucket: [{ logged: 4 }] },
            this_month: { perBucket: [{ logged: 18.5 }] },
            all_time: {
              perCategory: [
                { id: 1, name: 'Direct client contact', goal_type: 'min', goal_hours: 300, logged: 120 },
                { id: 2, name: 'Relational', goal_type: 'min', goal_hours: 500, logged: 20 },
              ],
            },
            entry_count: 31,
          },
          submissions: [{ id: 1, label: 'Practicum', days_until_due: -2, urgency: 'overdue' }],
        }),
      }),
    );
    renderInSessions(<TraineeDashboard />, '/t/dashboard');
    const card = await screen.findByRole('region', { name: 'Hours toward licensure' });
    const glance = await within(card).findByTestId('hours-glance');
    // All time is left out of this profile: unknown, not zero.
    expect(glance).toHaveTextContent('This week4 hrsThis month18.5 hrsAll timeUnknown');
    expect(within(glance).getByTestId('hours-lowest')).toHaveTextContent(/Furthest behind: .?Relational.? · 4%/);
    expect(within(glance).getByTestId('hours-due')).toHaveTextContent(/Practicum.? submission2d overdue/);
  });

  it('keeps the invitation, without figures, while the log has no entries', async () => {
    installFakeService(
      traineeScript({ 'GET /hours/profile': json({ totals: { this_week: { perBucket: [] }, entry_count: 0 }, submissions: [] }) }),
    );
    renderInSessions(<TraineeDashboard />, '/t/dashboard');
    const card = await screen.findByRole('region', { name: 'Hours toward licensure' });
    expect(await within(card).findByText('Log your supervised hours to track progress toward licensure.')).toBeInTheDocument();
    expect(within(card).queryByTestId('hours-glance')).toBeNull();
  });

  it('never says all signed when the notes could not be counted', async () => {
    installFakeService(traineeScript({ 'GET /sessions/unsigned': failed, 'GET /stats': failed }));
    renderInSessions(<TraineeDashboard />, '/t/dashboard');
    const tile = await screen.findByRole('link', { name: 'Notes to sign' });
    await vi.waitFor(() => expect(tile).toHaveTextContent('Unknown'));
    expect(screen.queryByText('all signed')).not.toBeInTheDocument();
    expect(await within(region('Needs attention')).findByText('Unsigned notes could not be loaded.')).toBeInTheDocument();
  });

  it('welcomes a trainee straight from setup, for six seconds', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    installFakeService(traineeScript());
    render(
      <AppProviders queryClient={createQueryClient()}>
        <MemoryRouter initialEntries={[{ pathname: '/t/dashboard', state: { onboarded: true } }]}>
          <SessionProviders>
            <Routes>
              <Route path="*" element={<TraineeDashboard />} />
            </Routes>
          </SessionProviders>
        </MemoryRouter>
      </AppProviders>,
    );
    expect(await screen.findByText("You're all set. Welcome to your trainee workspace.")).toBeInTheDocument();
    await act(async () => void vi.advanceTimersByTime(6100));
    vi.useRealTimers();
    expect(screen.queryByText("You're all set. Welcome to your trainee workspace.")).not.toBeInTheDocument();
  });
});

describe('general home', () => {
  it('counts the visit, removes a dismissed alert at once and tells the app', async () => {
    localStorage.setItem(VISITS_KEY, '2');
    const service = installFakeService({
      ...sessionScript({ ...THERAPISTS.licensed, credential_type: null }),
      'GET /stats': json({ totalPatients: 5, unsignedNotes: 0, appointmentsToday: 2, recentSessions: [], totalSessions: 12 }),
      'GET /settings': json({}),
      'GET /patients/alerts': json({ alerts: [{ id: 8, title: 'Check-in overdue', severity: 'WARNING', patient_id: 4 }] }),
      'GET /research/daily-briefing': json({ caseload: [] }),
      'POST /patients/alerts/8/dismiss': () => new Promise(() => {}),
    });
    const heard = vi.fn();
    window.addEventListener('nuvo:alert_dismissed', heard);
    renderInSessions(<Dashboard />, '/dashboard');
    expect(await screen.findByText('2 sessions on deck today.')).toBeInTheDocument();
    expect(localStorage.getItem(VISITS_KEY)).toBe('3');
    expect(await screen.findByRole('link', { name: 'Ask Nuvo' })).toHaveAttribute('href', '/consult?patient=4');
    fireEvent.click(await screen.findByRole('button', { name: 'Dismiss' }));
    expect(screen.queryByText('Check-in overdue')).not.toBeInTheDocument();
    expect(heard).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(service.callsTo('POST', '/patients/alerts/8/dismiss')).toHaveLength(1));
    window.removeEventListener('nuvo:alert_dismissed', heard);
  });

  it('offers a retry when the counters fail and there is no briefing', async () => {
    const service = installFakeService({
      ...sessionScript({ ...THERAPISTS.licensed, credential_type: null }),
      'GET /stats': [failed, json({ totalPatients: 0, appointmentsToday: 0, recentSessions: [], totalSessions: 0 })],
      'GET /settings': json({}),
      'GET /research/daily-briefing': failed,
    });
    renderInSessions(<Dashboard />, '/dashboard');
    fireEvent.click(await screen.findByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('Getting started')).toBeInTheDocument();
    expect(screen.getByText("Welcome! Here's how to get started in 3 steps")).toBeInTheDocument();
    expect(service.callsTo('GET', '/stats').length).toBeGreaterThanOrEqual(2);
  });
});
