import { MantineProvider } from '@mantine/core';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { AuthContext, type AuthContextValue } from '../../core/auth/AuthProvider';
import type { Therapist } from '../../core/auth/types';
import { enterDesktopHost, installFakeService, json, withCleanPlatform } from '../../core/testing/fakeService';
import { renderPage } from '../../core/testing/render';
import OfflineSetupPanel, { SIDECAR_READY_EVENT, STATUS_POLL_MS } from './OfflineSetupPanel';
import { memoryShort, progressPercent, sizeLine } from './setup.logic';

withCleanPlatform();

const OFFERS = [
  { key: 'compact', name: 'Compact', tagline: 'Quick drafts on any laptop', size_bytes: 4_831_838_208, min_ram_gb: 8 },
  { key: 'full', name: 'Full', tagline: 'Best answers, needs a strong machine', size_bytes: 13_958_643_712, min_ram_gb: 32 },
  { key: 'tiny', name: 'Tiny', tagline: 'For testing' },
];
const status = (fields: Record<string, unknown>) =>
  json({
    ready: false,
    requires_selection: false,
    reason: 'selected',
    downloading: false,
    progress: 0,
    selected_model: '',
    models: OFFERS,
    ...fields,
  });

const show = () => render(<MantineProvider>{<OfflineSetupPanel />}</MantineProvider>);

describe('model offers', () => {
  it.each([
    [{ key: 'a', name: 'A', tagline: '', size_bytes: 13_958_643_712 }, '13 GB'],
    [{ key: 'a', name: 'A', tagline: '', size_bytes: 4_831_838_208, min_ram_gb: 8 }, '4.5 GB / 8+ GB RAM'],
    [{ key: 'a', name: 'A', tagline: '', min_ram_gb: 16 }, '16+ GB RAM'],
    [{ key: 'a', name: 'A', tagline: '', size_bytes: 0 }, ''],
    [{ key: 'a', name: 'A', tagline: '', size_bytes: Number.NaN }, ''],
  ])('%j shows "%s"', (offer, line) => {
    expect(sizeLine(offer)).toBe(line);
  });

  it.each([
    [1.004, 100],
    [-0.2, 0],
    [0.426, 43],
    [Number.NaN, 0],
  ])('progress %d shows %d%%', (progress, percent) => {
    expect(progressPercent(progress)).toBe(percent);
  });

  it.each<[number | undefined, number | undefined, boolean]>([
    [8, 2, true],
    [8, 4, true],
    [8, 8, false],
    [32, 8, false],
    [6, 4, false],
    [8, undefined, false],
    [undefined, 1, false],
  ])('needs %s GB, the web view reports %s GB: short %s', (need, reported, short) => {
    expect(memoryShort(need, reported)).toBe(short);
  });
});

describe('OfflineSetupPanel', () => {
  beforeEach(() => enterDesktopHost());

  it.each<[string, Response | Error, string[]]>([
    ['a server that is not up yet', new TypeError('Failed to fetch'), ['Offline AI is starting.']],
    ['a status call that fails', json({}, 500), ['Offline AI is starting.']],
    [
      'a model still to choose',
      status({ requires_selection: true, reason: 'needs_selection' }),
      ['Set up offline AI', 'Compact', 'Quick drafts on any laptop', '4.5 GB / 8+ GB RAM', '13 GB / 32+ GB RAM', 'Tiny'],
    ],
    [
      'a download under way',
      status({ selected_model: 'compact', downloading: true, progress: 0.426 }),
      ['Downloading offline AI · 43%', 'Compact - you can keep using Nuvo while this finishes.'],
    ],
    ['a model loading', status({ selected_model: 'full', reason: 'loading', progress: 1.004 }), ['Loading offline AI · 100%']],
    [
      'setup stopped on a failure',
      status({ selected_model: 'compact', reason: 'error:sha256 mismatch' }),
      ['Offline setup paused. Check your connection and retry.', 'Retry setup'],
    ],
    ['a catalogue that is empty', status({ requires_selection: true, models: [] }), ['No offline AI options are available yet.']],
  ])('shows %s', async (_label, answer, texts) => {
    installFakeService({ 'GET /nuvo/status': answer });
    show();
    for (const text of texts) expect(await screen.findByText(text)).toBeInTheDocument();
    expect(screen.queryByText(/sha256/)).not.toBeInTheDocument();
  });

  it('lets the offer wait until the next start, but never hides a download under way', async () => {
    installFakeService({ 'GET /nuvo/status': status({ requires_selection: true, reason: 'needs_selection' }) });
    const first = show();
    fireEvent.click(await screen.findByRole('button', { name: 'Later' }));
    await waitFor(() => expect(screen.queryByText('Set up offline AI')).not.toBeInTheDocument());
    first.unmount();
    installFakeService({ 'GET /nuvo/status': status({ selected_model: 'compact', downloading: true, progress: 0.5 }) });
    show();
    expect(await screen.findByText('Downloading offline AI · 50%')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Later' })).toBeNull();
    sessionStorage.clear();
  });

  it('waits for a clinician to sign in: the sign-in pages keep their button clear', async () => {
    installFakeService({ 'GET /nuvo/status': status({ requires_selection: true, reason: 'needs_selection' }) });
    const auth = (therapist: Therapist | null): AuthContextValue => ({
      therapist,
      isLoading: false,
      login: () => undefined,
      logout: async () => undefined,
      refreshTherapist: async () => undefined,
    });
    const inApp = (therapist: Therapist | null) => (
      <MantineProvider>
        <AuthContext.Provider value={auth(therapist)}>
          <OfflineSetupPanel />
        </AuthContext.Provider>
      </MantineProvider>
    );
    const view = render(inApp(null));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(screen.queryByText('Set up offline AI')).not.toBeInTheDocument();
    view.rerender(inApp({ id: 1, email: 'lena@example.org', full_name: 'Lena Ortiz' }));
    expect(await screen.findByText('Compact')).toBeInTheDocument();
  });

  it('renders nothing once the model is ready, and nothing before the first answer', async () => {
    const service = installFakeService({ 'GET /nuvo/status': status({ ready: true, selected_model: 'compact' }) });
    show();
    const nothingShown = () => expect(screen.queryByText(/offline|nuvo/i)).not.toBeInTheDocument();
    nothingShown();
    await waitFor(() => expect(service.callsTo('GET', '/nuvo/status')).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 20));
    nothingShown();
  });

  it('sends the choice, disables every offer while it runs, and shows what the server answers', async () => {
    let release: (response: Response) => void = () => {};
    const service = installFakeService({
      'GET /nuvo/status': status({ requires_selection: true, reason: 'needs_selection' }),
      'POST /nuvo/models/select': () => new Promise<Response>((resolve) => (release = resolve)),
    });
    show();
    fireEvent.click(await screen.findByText('Compact'));
    await waitFor(() => expect(service.callsTo('POST', '/nuvo/models/select')).toHaveLength(1));
    expect(service.callsTo('POST', '/nuvo/models/select')[0]!.body).toEqual({ model_key: 'compact' });
    for (const button of screen.getAllByRole('button')) expect(button).toBeDisabled();
    await act(async () => release(status({ selected_model: 'compact', downloading: true, progress: 0.05 })));
    expect(await screen.findByText('Downloading offline AI · 5%')).toBeInTheDocument();
  });

  it.each<[string, string, Response | Error, string]>([
    [
      'a refused choice shows the detail',
      'needs_selection',
      json({ detail: 'Not enough disk space for this model.' }, 507),
      'Not enough disk space for this model.',
    ],
    ['else the error', 'needs_selection', json({ error: 'Unknown model.' }, 400), 'Unknown model.'],
    ['else the fallback', 'needs_selection', new TypeError('Failed to fetch'), 'Could not start offline setup.'],
    ['a retry that fails', 'error:download interrupted', json({}, 500), 'Could not restart offline setup.'],
  ])('%s', async (_label, reason, answer, sentence) => {
    const paused = reason.startsWith('error:');
    installFakeService({
      'GET /nuvo/status': status(paused ? { selected_model: 'compact', reason } : { requires_selection: true, reason }),
      'POST /nuvo/models/select': answer,
    });
    show();
    fireEvent.click(await screen.findByText(paused ? 'Retry setup' : 'Full'));
    expect(await screen.findByText(sentence)).toBeInTheDocument();
  });

  it('polls every 2.5 seconds and at once when the host says the model has loaded', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      let onReady: (() => void) | undefined;
      window.__NUVO__!.event.listen = vi.fn((event: string, handler: () => void) => {
        if (event === SIDECAR_READY_EVENT) onReady = handler;
        return Promise.resolve(() => undefined);
      }) as never;
      const service = installFakeService({
        'GET /nuvo/status': [
          status({ selected_model: 'compact', reason: 'loading', progress: 0.5 }),
          status({ ready: true, selected_model: 'compact' }),
        ],
      });
      show();
      expect(await screen.findByText('Loading offline AI · 50%')).toBeInTheDocument();
      await act(async () => vi.advanceTimersByTimeAsync(STATUS_POLL_MS * 2));
      expect(service.callsTo('GET', '/nuvo/status')).toHaveLength(3);
      const before = service.calls.length;
      await act(async () => onReady?.());
      expect(service.callsTo('GET', '/nuvo/status').length).toBe(before + 1);
      expect(screen.queryByText('Set up offline AI')).not.toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the setup card in the app', () => {
  it('is mounted inside the desktop window on any route, sign-in included, and never outside it', async () => {
    const answer = status({ requires_selection: true, reason: 'needs_selection' });
    let service = installFakeService({ 'GET /nuvo/status': answer });
    const outside = renderPage('/login');
    expect(await screen.findByRole('button', { name: 'Sign in' })).toBeInTheDocument();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(service.callsTo('GET', '/nuvo/status')).toEqual([]);
    expect(screen.queryByText('Set up offline AI')).not.toBeInTheDocument();
    outside.unmount();

    enterDesktopHost();
    service = installFakeService({ 'GET /nuvo/status': answer });
    renderPage('/login');
    expect(await screen.findByRole('button', { name: 'Sign in' })).toBeInTheDocument();
    // Mounted and asking, but out of the way until a clinician has signed in.
    await waitFor(() => expect(service.callsTo('GET', '/nuvo/status').length).toBeGreaterThan(0));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByText('Set up offline AI')).not.toBeInTheDocument();
  }, 20_000);
});
