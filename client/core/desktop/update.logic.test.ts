import { describe, expect, it } from 'vitest';
import {
  advanceProgress,
  type DesktopUpdateOffer,
  formatBytes,
  INITIAL_UPDATER,
  isAutoCheckDue,
  MESSAGES,
  NO_PROGRESS,
  summarizeOffer,
  type UpdaterAction,
  updaterReducer,
  type UpdaterSnapshot,
} from './update.logic';

const HOUR = 60 * 60 * 1000;
const offer: DesktopUpdateOffer = { rid: 1, currentVersion: '1.1.1', version: '1.2.0', rawJson: {} };

describe('formatBytes', () => {
  it.each([
    [1_572_864, '1.5 MB'],
    [2_097_152, '2 MB'],
    [512, '512 B'],
    [1, '1 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '1.5 KB'],
    [10 * 1024 + 600, '11 KB'],
    [9.96 * 1024, '10 KB'],
    [3 * 1024 ** 3, '3 GB'],
    [5 * 1024 ** 4, '5120 GB'],
    [0, ''],
    [-5, ''],
    [Number.NaN, ''],
    [Number.POSITIVE_INFINITY, ''],
    ['2048', ''],
    [undefined, ''],
  ])('%s reads %j', (size, label) => {
    expect(formatBytes(size)).toBe(label);
  });
});

describe('advanceProgress', () => {
  const run = (events: unknown[]) => {
    let progress = NO_PROGRESS;
    return events.map((e) => (progress = advanceProgress(progress, e)).label);
  };

  it('counts against the announced total', () => {
    expect(
      run([
        { event: 'Started', data: { contentLength: 2_097_152 } },
        { event: 'Progress', data: { chunkLength: 1_048_576 } },
        { event: 'Progress', data: { chunkLength: 524_288 } },
        { event: 'Finished' },
      ]),
    ).toEqual(['0 / 2 MB', '1 MB / 2 MB', '1.5 MB / 2 MB', 'Download complete']);
  });

  it('shows only the growing count when no length was announced', () => {
    expect(
      run([
        { event: 'Started', data: {} },
        { event: 'Progress', data: { chunkLength: 512 } },
        { event: 'Progress', data: { chunkLength: 1024 } },
        { event: 'Finished' },
      ]),
    ).toEqual(['', '512 B', '1.5 KB', MESSAGES.downloadComplete]);
  });

  it('ignores what it does not recognise', () => {
    const started = advanceProgress(NO_PROGRESS, { event: 'Started', data: { contentLength: 1024 } });
    for (const odd of [null, 'Progress', { event: 'Paused' }, { event: 'Progress', data: { chunkLength: -4 } }])
      expect(advanceProgress(started, odd).received).toBe(0);
  });
});

describe('isAutoCheckDue', () => {
  const now = Date.UTC(2026, 11, 13, 12);
  it.each([
    ['never checked', null, true],
    ['11 hours ago', String(now - 11 * HOUR), false],
    ['exactly 12 hours ago', String(now - 12 * HOUR), false],
    ['13 hours ago', String(now - 13 * HOUR), true],
    ['unreadable record', 'yesterday', true],
    ['empty record', '', true],
  ])('%s', (_name, stored, due) => {
    expect(isAutoCheckDue(stored, now)).toBe(due);
  });
});

describe('summarizeOffer', () => {
  it('names the version, or says an update is ready', () => {
    expect(summarizeOffer({ ...offer, date: '2026-12-01T10:00:00Z', body: 'Faster charts' })).toEqual({
      version: '1.2.0',
      currentVersion: '1.1.1',
      date: '2026-12-01T10:00:00Z',
      notes: 'Faster charts',
      heading: 'Nuvo 1.2.0 is ready',
    });
    expect(summarizeOffer({ ...offer, version: '' }).heading).toBe('A Nuvo update is ready');
    expect(summarizeOffer(null)).toMatchObject({ date: '', notes: '', heading: 'A Nuvo update is ready' });
  });
});

describe('updaterReducer', () => {
  const after = (actions: UpdaterAction[], from: UpdaterSnapshot = INITIAL_UPDATER) => actions.reduce(updaterReducer, from);

  it.each<[string, UpdaterAction[], Partial<UpdaterSnapshot>]>([
    ['manual check outside the host', [{ type: 'outside-host', quiet: false }], { state: 'unavailable', message: MESSAGES.onlyInDesktop }],
    ['quiet check outside the host', [{ type: 'outside-host', quiet: true }], { state: 'idle', message: '' }],
    ['manual check running', [{ type: 'check-started', quiet: false }], { state: 'checking' }],
    ['quiet check running', [{ type: 'check-started', quiet: true }], { state: 'idle' }],
    [
      'manual check, same version',
      [
        { type: 'check-started', quiet: false },
        { type: 'check-finished', quiet: false, result: { state: 'latest' } },
      ],
      { state: 'latest', message: 'Nuvo is up to date.' },
    ],
    [
      'quiet check, same version',
      [
        { type: 'check-started', quiet: true },
        { type: 'check-finished', quiet: true, result: { state: 'latest' } },
      ],
      { state: 'latest', message: '' },
    ],
    [
      'check finds an offer',
      [
        { type: 'check-started', quiet: true },
        { type: 'check-finished', quiet: true, result: { state: 'available', offer } },
      ],
      { state: 'available', offer },
    ],
    [
      'manual check fails with the host text',
      [{ type: 'check-failed', quiet: false, error: 'update endpoint did not respond with a successful status code' }],
      { state: 'error', message: 'update endpoint did not respond with a successful status code' },
    ],
    [
      'manual check fails without text',
      [{ type: 'check-failed', quiet: false, error: {} }],
      { state: 'error', message: MESSAGES.checkFailed },
    ],
    [
      'quiet check fails silently',
      [
        { type: 'check-started', quiet: true },
        { type: 'check-failed', quiet: true, error: 'x' },
      ],
      { state: 'idle', message: '' },
    ],
    [
      'install runs',
      [{ type: 'install-started' }, { type: 'install-progress', label: '1 MB / 2 MB' }],
      { state: 'installing', message: 'Installing update...', progress: '1 MB / 2 MB' },
    ],
    [
      'install finishes',
      [{ type: 'install-started' }, { type: 'install-progress', label: 'Download complete' }, { type: 'install-finished' }],
      { state: 'installed', message: 'Update installed. Nuvo will restart to finish.', progress: '' },
    ],
    [
      'install fails after the download',
      [
        { type: 'install-started' },
        { type: 'install-progress', label: 'Download complete' },
        { type: 'install-failed', error: 'The update signature does not match the download.' },
      ],
      { state: 'error', message: 'The update signature does not match the download.', progress: '' },
    ],
    ['install fails without text', [{ type: 'install-failed', error: new Error('') }], { state: 'error', message: MESSAGES.installFailed }],
  ])('%s', (_name, actions, expected) => {
    expect(after(actions)).toMatchObject(expected);
  });
});
