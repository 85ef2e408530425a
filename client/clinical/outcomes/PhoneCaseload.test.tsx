import { fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import PhoneCaseload from './PhoneCaseload';

withCleanPlatform();

const row = (patient_id: number, client_label: string, trend: string | null, risk_flags = 0, overdue_count = 0) => ({
  patient_id,
  client_label,
  trend,
  risk_flags,
  overdue_count,
  phq9_latest: patient_id === 3 ? null : 12,
  phq9_severity: 'Moderate',
  phq9_color: '#F97316',
  gad7_latest: null,
  gad7_severity: null,
  gad7_color: null,
  last_assessed: null,
  days_since_assessment: null,
  has_critical_alert: risk_flags > 0,
  never_assessed: patient_id === 3,
});

const names = () =>
  screen.getAllByTestId('phone-caseload-row').map((r) => r.textContent?.split(/PHQ-9/)[0]?.replace(/[\u2068\u2069]/g, ''));

describe('the phone caseload', () => {
  it('puts the most urgent first, filters, and says when a filter leaves no one', async () => {
    installFakeService({
      'GET /assessments/caseload': json({
        caseload: [row(1, 'Ana', 'IMPROVING', 1), row(2, 'Ben', 'STABLE'), row(3, 'Cy', null, 0, 2), row(4, 'Dee', 'WORSENING')],
      }),
    });
    renderInSessions(<PhoneCaseload />);
    expect(await screen.findByText('All (4)')).toBeInTheDocument();
    expect(names()).toEqual(['Dee', '🚨 Ana', 'Cy', 'Ben']);
    expect(screen.getAllByTestId('phone-caseload-row')[2]).toHaveTextContent('PHQ-9 Not assessed');
    fireEvent.click(screen.getByText('Attention (2)'));
    expect(names()).toEqual(['Dee', '🚨 Ana']);
    fireEvent.click(screen.getByText('Overdue (1)'));
    expect(names()).toEqual(['Cy']);
    fireEvent.click(screen.getByTestId('phone-caseload-row'));
    expect(screen.getByTestId('location')).toHaveTextContent('/m/clients/3');
  });

  it.each([
    ['no rows', json([]), 'No caseload yet.'],
    ['a failed load', json({ error: 'Down for maintenance.' }, 503), "Couldn't load outcomes."],
  ])('shows %s as a sentence', async (_case, answer, text) => {
    installFakeService({ 'GET /assessments/caseload': answer });
    renderInSessions(<PhoneCaseload />);
    expect(await screen.findByText(text, undefined, { timeout: 4000 })).toBeInTheDocument();
  });
});
