import { afterEach, expect, test, vi } from 'vitest';
import { fireEvent, screen } from '@testing-library/react';
import { renderInSessions } from '../../core/testing/render';
import type { AudioImport } from './api';
import Scribe from './Scribe';

vi.setConfig({ testTimeout: 20_000 });

// The recording itself is the recorder's own test; here stopping hands over a finished one.
vi.mock('./recorder', async (actual) => ({
  ...(await actual<typeof import('./recorder')>()),
  useRecording: ({ onRecording }: { onRecording: (recording: unknown) => void }) => ({
    start: async () => true,
    stop: async () => onRecording({ blob: new Blob(['opus']), type: 'audio/webm', seconds: 4 }),
    seconds: 0,
    level: 0,
    callAudio: 'none',
  }),
}));

const answer = vi.hoisted(() => ({ current: {} as AudioImport }));
vi.mock('./api', async (actual) => ({
  ...(await actual<typeof import('./api')>()),
  transcribeRecording: async () => answer.current,
}));

afterEach(() => vi.unstubAllGlobals());

const SEPARATED = 'Speakers were separated — confirm the labels in Workspace.';

test.each<[string, AudioImport['diarization'], boolean, string]>([
  [
    'separated voices',
    {
      enabled: true,
      fallback: false,
      segments: [
        { speaker: 'Speaker 1', text: 'We argued twice.' },
        { speaker: 'Speaker 2', text: 'I felt unheard.' },
      ],
      speakerLabels: ['Speaker 1', 'Speaker 2'],
    },
    true,
    'Speaker 1: We argued twice.\nSpeaker 2: I felt unheard.',
  ],
  [
    'a fallback to the plain transcript',
    { enabled: false, fallback: true, segments: [], speakerLabels: [] },
    false,
    'We argued twice. I felt unheard.',
  ],
  ['separation claimed without any turns', { enabled: true, fallback: false, segments: [] }, false, 'We argued twice. I felt unheard.'],
])('the review after %s', async (_, diarization, separated, transcript) => {
  vi.stubGlobal(
    'fetch',
    vi.fn(async () => Response.json({ error: 'Not signed in' }, { status: 401 })),
  );
  answer.current = { transcript: 'We argued twice. I felt unheard.', workspaceFields: {}, diarization };
  renderInSessions(<Scribe />);
  fireEvent.click(await screen.findByLabelText('I confirm this client consented to having this session recorded for documentation.'));
  fireEvent.click(screen.getByRole('button', { name: 'Start scribing' }));
  fireEvent.click(await screen.findByRole('button', { name: 'Stop & draft note' }));
  const drafted = await screen.findByText(/Session drafted — review and sign in Session Workspace\./);
  expect(drafted.textContent?.includes(SEPARATED)).toBe(separated);
  expect(screen.getByLabelText('Transcript')).toHaveValue(transcript);
});
