import { fireEvent, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { DigestPreviewCard } from './DigestPreviewCard';

withCleanPlatform();

const DIGEST = {
  period: 'December 2026',
  generatedAt: '2026-12-13T10:00:00.000Z',
  stats: { totalPatients: 14, totalSessions7Days: 9, totalAssessments: 120, criticalAlerts: 1, improvements: 4, overdueCount: 0 },
  riskClients: [{ patient_id: 1, client_label: 'Maya Brooks', alert_count: 1 }],
};

describe('the monthly digest preview', () => {
  it('is made on demand, shows its figures and copies its text', async () => {
    const writeText = vi.fn(async (_text: string) => undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const service = installFakeService({ 'POST /digest/preview': json(DIGEST) });
    renderInSessions(<DigestPreviewCard />);
    expect(service.callsTo('POST', '/digest/preview')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Generate Preview' }));
    const card = screen.getByTestId('digest-preview');
    expect(await within(card).findByText('Maya Brooks (1)')).toBeInTheDocument();
    expect(within(card).getByText('120')).toBeInTheDocument();
    fireEvent.click(within(card).getByRole('button', { name: 'Copy Digest' }));
    expect(await within(card).findByText('Digest copied.')).toBeInTheDocument();
    expect(writeText.mock.calls[0]?.[0]).toMatch(/^Nuvo Practice Digest, December 2026\n/);
    expect(within(card).getByRole('button', { name: 'Refresh' })).toBeInTheDocument();
  });

  it('says so when the preview cannot be made', async () => {
    installFakeService({ 'POST /digest/preview': new Error('offline') });
    renderInSessions(<DigestPreviewCard />);
    fireEvent.click(screen.getByRole('button', { name: 'Generate Preview' }));
    expect(await screen.findByText('The digest preview could not be made.')).toBeInTheDocument();
  });
});
