import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { AppProviders } from '../../core/AppProviders';
import { createQueryClient } from '../../core/lib/queryClient';
import { installFakeService, json, resetPlatform } from '../../core/testing/fakeService';
import SafetyTab from './SafetyTab';

beforeEach(resetPlatform);
afterEach(resetPlatform);

const patient = { id: 7, client_id: 'CLT-007', display_name: 'Ana Ruiz', age: 16 };

function renderTab() {
  render(
    <AppProviders queryClient={createQueryClient()}>
      <SafetyTab patient={patient} sessions={[]} />
    </AppProviders>,
  );
}

describe('the Safety tab', () => {
  it('opens on the risk level, and clicking the open tool closes it', async () => {
    installFakeService({ 'GET /crisis/risk-levels/7': json({ current: null, history: [], suggestion: null }) });
    renderTab();
    expect(await screen.findByText('Not yet triaged')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Risk Level' }));
    expect(screen.getByText('Select a tool above to assess or document.')).toBeInTheDocument();
  });

  it('shows a level it does not know as not assessed, never as a safe one', async () => {
    installFakeService({
      'GET /crisis/risk-levels/7': json({
        current: { id: 1, level: 'none', rationale: '', set_at: '2026-03-01T10:00:00Z', source_assessment_id: null },
        history: [],
        suggestion: null,
      }),
    });
    renderTab();
    expect(await screen.findByText('Not assessed')).toBeInTheDocument();
    expect(screen.queryByText(/Low risk/)).toBeNull();
  });

  it('keeps the crisis numbers on screen when the workflow cannot load', async () => {
    installFakeService({ 'GET /crisis/workflow/7': json({ error: 'Service unavailable.' }, 503) });
    renderTab();
    fireEvent.click(screen.getByRole('button', { name: 'Crisis Workflow' }));
    expect(await screen.findByText('Service unavailable.')).toBeInTheDocument();
    expect(screen.getByTestId('crisis-lines')).toHaveTextContent('Call or text 988');
    expect(screen.getByTestId('crisis-lines')).toHaveTextContent('911');
  });

  it('starts the caretaker section on for a 16-year-old without a plan', async () => {
    installFakeService({
      'GET /crisis/risk-levels/7': json({ current: null, history: [], suggestion: null }),
      'GET /crisis/safety-plans/7': json({ plan: null, patient_age: null }),
    });
    renderTab();
    fireEvent.click(screen.getByRole('button', { name: 'Safety Plan' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Start safety plan' }));
    expect(screen.getByTestId('caretaker-section')).toBeInTheDocument();
  });
});
