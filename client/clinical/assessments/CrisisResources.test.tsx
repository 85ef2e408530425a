import { render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { AppProviders } from '../../core/AppProviders';
import { createQueryClient } from '../../core/lib/queryClient';
import { enterDesktopHost, resetPlatform } from '../../core/testing/fakeService';
import { CrisisResources } from './CrisisResources';

beforeEach(resetPlatform);
afterEach(resetPlatform);

function renderBlock() {
  render(
    <AppProviders queryClient={createQueryClient()}>
      <CrisisResources />
    </AppProviders>,
  );
}

describe('the crisis block after a worrying answer', () => {
  it('links every line in a browser, and each number can be copied', () => {
    renderBlock();
    expect(screen.getByRole('link', { name: 'Call or text 988' })).toHaveAttribute('href', 'tel:988');
    expect(screen.getByRole('link', { name: 'Text HOME to 741741' })).toHaveAttribute('href', 'sms:741741?&body=HOME');
    expect(screen.getByRole('link', { name: 'Call 911' })).toHaveAttribute('href', 'tel:911');
    for (const number of ['988', '741741', '911']) {
      expect(screen.getByRole('button', { name: `Copy ${number}` })).toBeInTheDocument();
    }
  });

  it('in the desktop window, which cannot open a text message, shows the text line to copy rather than a dead link', () => {
    enterDesktopHost();
    renderBlock();
    expect(screen.queryByRole('link', { name: 'Text HOME to 741741' })).toBeNull();
    expect(screen.getByText('Text HOME to 741741')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Copy 741741' })).toBeInTheDocument();
    expect(screen.getByRole('link', { name: 'Call or text 988' })).toHaveAttribute('href', 'tel:988');
  });
});
