import { describe, expect, test, vi } from 'vitest';
import { fireEvent, screen } from '@testing-library/react';
import { renderInSessions } from '../../core/testing/render';
import Workspace from './Workspace';

vi.setConfig({ testTimeout: 20_000 });

// The desk is assembled from one state hook and its sections; each session type shows its own.
describe('the session workspace', () => {
  test.each([
    ['Ongoing Session', 'Session notes', 'Capture mode'],
    ['Intake / First Session', 'Presenting problem', 'Capture mode'],
    ['Process Notes', 'Process note', null],
  ])('%s shows its own fields', async (type, field, capture) => {
    renderInSessions(<Workspace />, '/workspace');
    await screen.findByText('Session Workspace');
    fireEvent.click(screen.getByText(type));
    expect(await screen.findByLabelText(field)).toBeInTheDocument();
    if (capture) expect(screen.getByRole('radiogroup', { name: capture })).toBeInTheDocument();
    else expect(screen.queryByRole('radiogroup', { name: 'Capture mode' })).toBeNull();
    expect(screen.getByTestId('generate')).toHaveTextContent('Generate draft');
    expect(screen.getByText('Your draft appears here')).toBeInTheDocument();
  });
});
