import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderInSessions } from '../../core/testing/render';
import { sessionScript } from '../../core/testing/session';
import { EnrichPanel } from './EnrichPanel';

withCleanPlatform();

const enrichment = {
  risk_flags: [{ id: 1, label: 'Self-harm', severity: 'warning', detail: 'Ask about recent self-injury.', status: 'open' }],
  plan_suggestions: [{ id: 2, suggestion: 'Schedule the next session and note its date.', rationale: 'No date.', status: 'open' }],
};

describe('enrichment', () => {
  it('shows a dismissal at once and puts it back when the service refuses it', async () => {
    installFakeService({
      ...sessionScript('licensed'),
      'POST /ai/enrich-session': json(enrichment),
      'POST /ai/enrich-session/dismiss': json({ error: 'That suggestion is not part of this note.' }, 400),
    });
    renderInSessions(<EnrichPanel sessionId={7} locked={false} onAddToPlan={() => undefined} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Enrich Note, ICD-10, Risk Flags, Continuity' }));
    const flag = await screen.findByTestId('suggestion-1');
    fireEvent.click(flag.querySelector('button:last-of-type')!);
    expect(await screen.findByRole('alert')).toHaveTextContent('That suggestion is not part of this note.');
    expect(screen.getByTestId('suggestion-1')).toHaveTextContent('Dismiss');
    expect(screen.getByTestId('suggestion-1')).not.toHaveTextContent('Dismissed');
  });

  it('adds a plan suggestion to the plan and accepts it; a locked note offers no Add to Plan', async () => {
    const service = installFakeService({
      ...sessionScript('licensed'),
      'POST /ai/enrich-session': json(enrichment),
      'POST /ai/enrich-session/accept': json({ suggestion: { id: 2, status: 'accepted' } }),
    });
    const added = vi.fn();
    const view = renderInSessions(<EnrichPanel sessionId={7} locked={false} onAddToPlan={added} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Enrich Note, ICD-10, Risk Flags, Continuity' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Add to Plan' }));
    expect(added).toHaveBeenCalledWith('Schedule the next session and note its date.');
    expect(await screen.findByText('Accepted')).toBeInTheDocument();
    await waitFor(() =>
      expect(service.calls.find((call) => call.path === '/ai/enrich-session/accept')?.body).toEqual({ sessionId: 7, suggestionId: 2 }),
    );
    view.unmount();

    renderInSessions(<EnrichPanel sessionId={7} locked onAddToPlan={added} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Enrich Note, ICD-10, Risk Flags, Continuity' }));
    expect(await screen.findByTestId('suggestion-2')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Add to Plan' })).toBeNull();
  });
});
