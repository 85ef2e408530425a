import { MantineProvider } from '@mantine/core';
import { fireEvent, render, screen } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DesktopUpdater } from './update';
import { summarizeOffer, type UpdaterSnapshot } from './update.logic';
import { UpdatePromptCard } from './UpdatePrompt';
import { UpdateSettingsCardView } from './UpdateSettingsCard';

const OFFER = { rid: 1, currentVersion: '1.1.1', version: '1.2.0', body: 'Faster charts\nand more', rawJson: {} };

function updater(snapshot: Partial<UpdaterSnapshot>): DesktopUpdater {
  const s: UpdaterSnapshot = { state: 'idle', message: '', progress: '', offer: null, ...snapshot };
  return { ...s, summary: summarizeOffer(s.offer), check: vi.fn(async () => {}), install: vi.fn(async () => {}) };
}

const wrap = (ui: ReactNode) => render(<MantineProvider>{ui}</MantineProvider>);

beforeEach(() => {
  window.__NUVO__ = { invoke: vi.fn(), event: { listen: vi.fn(), unlisten: vi.fn(), emit: vi.fn(), emit_to: vi.fn() } };
});
afterEach(() => {
  delete window.__NUVO__;
});

describe('UpdatePromptCard', () => {
  it('offers the install and hides the offer for this run once dismissed', () => {
    const u = updater({ state: 'available', offer: OFFER });
    wrap(<UpdatePromptCard updater={u} />);
    expect(screen.getByText('Nuvo 1.2.0 is ready')).toBeInTheDocument();
    expect(screen.getByText('Install it here. No website download needed.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Install update' }));
    expect(u.install).toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Later' }));
    expect(screen.queryByText('Nuvo 1.2.0 is ready')).not.toBeInTheDocument();
  });

  it.each<[string, Partial<UpdaterSnapshot>, string, string, string[]]>([
    [
      'installing',
      { state: 'installing', offer: OFFER, message: 'Installing update...', progress: '1 MB / 2 MB' },
      'Updating Nuvo',
      '1 MB / 2 MB',
      [],
    ],
    [
      'installed',
      { state: 'installed', offer: OFFER, message: 'Update installed. Nuvo will restart to finish.' },
      'Nuvo 1.2.0 is ready',
      'Update installed. Nuvo will restart to finish.',
      ['Close'],
    ],
    [
      'error',
      { state: 'error', offer: OFFER, message: 'The update signature does not match the download.' },
      'Could not update Nuvo',
      'The update signature does not match the download.',
      ['Later'],
    ],
  ])('%s', (_name, snapshot, heading, text, buttons) => {
    wrap(<UpdatePromptCard updater={updater(snapshot)} />);
    expect(screen.getByText(heading)).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(screen.queryAllByRole('button').map((b) => b.textContent)).toEqual(buttons);
  });

  it('stays hidden when there is nothing to say, or outside the host', () => {
    const { container } = wrap(<UpdatePromptCard updater={updater({ state: 'latest' })} />);
    expect(container.querySelector('[role="status"]')).toBeNull();
    delete window.__NUVO__;
    wrap(<UpdatePromptCard updater={updater({ state: 'available', offer: OFFER })} />);
    expect(screen.queryByText('Nuvo 1.2.0 is ready')).not.toBeInTheDocument();
  });
});

describe('UpdateSettingsCardView', () => {
  it.each<[string, Partial<UpdaterSnapshot>, string, string]>([
    ['idle', {}, 'Desktop updater is ready', 'Nuvo checks quietly on launch. You can also check manually here.'],
    ['latest', { state: 'latest', message: 'Nuvo is up to date.' }, 'Nuvo is up to date', 'Nuvo is up to date.'],
    [
      'available',
      { state: 'available', offer: OFFER },
      'Nuvo 1.2.0 is ready',
      'Nuvo checks quietly on launch. You can also check manually here.',
    ],
  ])('%s', (_name, snapshot, status, detail) => {
    wrap(<UpdateSettingsCardView updater={updater(snapshot)} />);
    expect(screen.getByText('App updates')).toBeInTheDocument();
    expect(screen.getByText(status)).toBeInTheDocument();
    expect(screen.getByText(detail)).toBeInTheDocument();
  });

  it('disables the check while checking', () => {
    wrap(<UpdateSettingsCardView updater={updater({ state: 'checking' })} />);
    expect(screen.getByRole('button', { name: 'Checking...' })).toBeDisabled();
  });

  it('checks manually and installs an offer', () => {
    const u = updater({ state: 'available', offer: OFFER });
    wrap(<UpdateSettingsCardView updater={u} />);
    fireEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    expect(u.check).toHaveBeenCalledWith(false);
    fireEvent.click(screen.getByRole('button', { name: 'Install update' }));
    expect(u.install).toHaveBeenCalled();
  });
});
