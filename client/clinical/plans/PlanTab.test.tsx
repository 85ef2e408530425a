import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import type { PatientRecord } from '../patients';
import PlanTab from './PlanTab';

withCleanPlatform();

const patient = { id: 5, client_id: 'C-5', display_name: 'Ana' } as PatientRecord;
const goal = {
  id: 9,
  goal_text: 'Reduce depressive symptoms',
  target_metric: 'PHQ-9 below 5',
  linked_assessment_type: 'phq9',
  status: 'in_progress',
  interventions: ['Behavioral activation'],
  met_at: null,
  baseline_value: 20,
  current_value: 8,
  change: -12,
  progress_percent: 60,
  score_count: 4,
  progress_note: null,
};
const view = (status: 'open' | 'signed', goals: unknown[] = [goal]) => ({
  plan: {
    id: 3,
    status,
    summary: 'Low mood after a move.',
    signed_at: status === 'signed' ? '2026-03-01T17:00:00Z' : null,
    last_reviewed_at: null,
    review_due_date: '2026-02-01',
    start_date: '2025-11-01',
    end_date: null,
    created_at: '2025-11-01T17:00:00Z',
  },
  goals,
  revisions: [],
  review_due: true,
  signed_by_name: status === 'signed' ? 'Dr. Rivera' : null,
  archived_plans: [],
  legacy_treatment_goals: null,
  today: '2026-03-02',
});

describe('plan tab', () => {
  it('shows baseline, now and change, and a goal with too few scores says so', async () => {
    installFakeService({
      ...sessionScript('licensed'),
      'GET /treatment-plans/5': json(
        view('open', [
          goal,
          {
            ...goal,
            id: 10,
            linked_assessment_type: 'gad7',
            baseline_value: 9,
            current_value: 9,
            change: null,
            progress_percent: null,
            progress_note: 'Not enough scores yet',
          },
        ]),
      ),
    });
    renderInSessions(<PlanTab patient={patient} sessions={[]} />);
    const [first, second] = await screen.findAllByTestId('plan-goal');
    expect(within(first!).getByTestId('goal-progress')).toHaveTextContent('Baseline 20 · Now 8 · Change −12');
    expect(within(first!).getByTestId('goal-progress')).toHaveTextContent('60%');
    expect(within(second!).getByTestId('goal-progress-note')).toHaveTextContent('GAD-7 (anxiety) · Not enough scores yet');
    expect(screen.getByText('Due for review')).toBeInTheDocument();
  });

  it('offers Unlock and New version on a signed plan, but no goal editing and no Mark reviewed', async () => {
    installFakeService({ ...sessionScript('licensed'), 'GET /treatment-plans/5': json(view('signed')) });
    renderInSessions(<PlanTab patient={patient} sessions={[]} />);
    expect(await screen.findByTestId('signed-banner')).toHaveTextContent('Signed & locked by Dr. Rivera');
    expect(screen.getByRole('button', { name: 'Unlock' })).toBeEnabled();
    expect(screen.getByRole('button', { name: 'New version' })).toBeEnabled();
    expect(screen.queryByRole('button', { name: 'Mark reviewed' })).toBeNull();
    expect(screen.queryByRole('button', { name: '+ Add goal' })).toBeNull();
    for (const name of ['Apply template', '✨ AI draft', '✨ Fill with AI', 'Remove'])
      expect(screen.getByRole('button', { name })).toBeDisabled();
  });

  it('keeps the goal form and shows the service’s sentence when adding a goal fails', async () => {
    installFakeService({
      ...sessionScript('licensed'),
      'GET /treatment-plans/5': json(view('open', [])),
      'POST /treatment-plans/3/goals': json(
        { error: 'This plan is signed and locked. Unlock it or start a new version to make changes.' },
        423,
      ),
    });
    renderInSessions(<PlanTab patient={patient} sessions={[]} />);
    fireEvent.click(await screen.findByRole('button', { name: '+ Add goal' }));
    fireEvent.change(screen.getByPlaceholderText('Goal (e.g. Reduce depressive symptoms)'), { target: { value: 'Sleep better' } });
    fireEvent.click(screen.getByRole('button', { name: 'Add goal' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('This plan is signed and locked.');
    expect(screen.getByPlaceholderText('Goal (e.g. Reduce depressive symptoms)')).toHaveValue('Sleep better');
  });
});
