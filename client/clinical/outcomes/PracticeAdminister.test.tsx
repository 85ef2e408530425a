import { fireEvent, screen, waitFor } from '@testing-library/react';
import { Link } from 'react-router';
import { describe, expect, it } from 'vitest';
import { INSTRUMENTS } from '../assessments';
import { withCleanPlatform, json } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { signedInAs } from '../../core/testing/session';
import Outcomes from './Outcomes';

withCleanPlatform();

const practice = {
  activeClients: 2,
  improvements: 1,
  nonResponders: [],
  criticalAlerts: 0,
  totalAssessments: 9,
  avgPhq9: 8.5,
  avgGad7: 6,
  phq9Count: 2,
  gad7Count: 2,
  remissionRate: null,
  avgSessionsToRemission: null,
  phq9Distribution: { Minimal: 1, Mild: 1 },
};

const caseload = [
  { id: 41, client_id: 'NV-0041', display_name: 'Maya Okafor', status: 'active', client_type: 'individual' },
  { id: 42, client_id: 'NV-0042', display_name: 'Dev Patel', status: 'active', client_type: 'individual' },
];

function openPractice(patients: unknown[]) {
  signedInAs('licensed', {
    'GET /patients': json(patients),
    'GET /assessments/alerts': json([]),
    'GET /assessments/practice': json(practice),
    'GET /assessments/mbc-adherence': json({ adherence_rate: null, sessions_with_mbc: 0, total_sessions: 0 }),
    'GET /assessments/practice-trend': json({ points: [] }),
    'GET /assessments/templates': json(INSTRUMENTS),
    'GET /assessments/progress/41': json({ phq9: null, gad7: null, timeline: [] }),
  });
  renderInSessions(<Outcomes />, '/outcomes?tab=practice');
}

describe("the practice tab's Administer Assessment", () => {
  it('opens the form for the first client of the list', async () => {
    openPractice(caseload);
    const button = await screen.findByRole('button', { name: 'Administer Assessment' });
    await waitFor(() => expect(button).not.toHaveAttribute('data-loading'));
    fireEvent.click(button);
    const dialog = await screen.findByRole('dialog', { name: 'Administer Assessment' });
    expect(dialog).toBeInTheDocument();
    expect(screen.getByRole('tab', { name: 'Client Progress', hidden: true })).toHaveAttribute('aria-selected', 'true');
    expect(screen.getByTestId('location')).toHaveTextContent('tab=client');
    // The first client is the one chosen behind the form.
    expect(screen.getByDisplayValue('Maya Okafor')).toBeInTheDocument();
  });

  it('says "Add patients first" and opens nothing when the caseload is empty', async () => {
    openPractice([]);
    const button = await screen.findByRole('button', { name: 'Administer Assessment' });
    await waitFor(() => expect(button).not.toHaveAttribute('data-loading'));
    expect(screen.queryByText('Add patients first')).toBeNull();
    fireEvent.click(button);
    expect(await screen.findByText('Add patients first')).toBeInTheDocument();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('tab', { name: 'Practice Overview' })).toHaveAttribute('aria-selected', 'true');
  });
});

describe('a link while the page is open', () => {
  it('switches to the tab it names', async () => {
    signedInAs('licensed', {
      'GET /patients': json(caseload),
      'GET /assessments/alerts': json([]),
      'GET /assessments/practice': json(practice),
      'GET /assessments/mbc-adherence': json({ adherence_rate: null, sessions_with_mbc: 0, total_sessions: 0 }),
      'GET /assessments/practice-trend': json({ points: [] }),
    });
    renderInSessions(
      <>
        <Link to="/outcomes?tab=alerts">to alerts</Link>
        <Outcomes />
      </>,
      '/outcomes?tab=practice',
    );
    expect(await screen.findByRole('tab', { name: 'Practice Overview' })).toHaveAttribute('aria-selected', 'true');
    fireEvent.click(screen.getByRole('link', { name: 'to alerts' }));
    await waitFor(() => expect(screen.getByRole('tab', { name: 'Alerts' })).toHaveAttribute('aria-selected', 'true'), {
      timeout: 3000,
    });
  });
});
